// Downloads of the shell's webviews: each one is proposed a safe destination, offered to its
// window's download handler, and reported when it ends.
#pragma once

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace vantri::plataforma::shell {

// Main thread, once per network session.
void acompanhar_downloads(WebKitNetworkSession* sessao);

}  // namespace vantri::plataforma::shell
