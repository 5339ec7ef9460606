// RGBA pixels to a PNG through GdkTexture, then the default icon name for every window.
#include "plataforma/shell/icone_janela.hpp"

#include <gtk/gtk.h>

#include <system_error>

#include "plataforma/shell/objeto_g.hpp"

namespace vantri::plataforma::shell {

IconeJanela& IconeJanela::operator=(IconeJanela&& outro) noexcept {
  if (this != &outro) {
    std::error_code ignorado;
    // Removal errors are ignored, so a directory that cannot be deleted is left behind.
    if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
    // The source ends with an empty path, so its destructor removes nothing.
    pasta_ = std::exchange(outro.pasta_, {});
  }
  return *this;
}

IconeJanela::~IconeJanela() {
  std::error_code ignorado;
  if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
}

std::expected<IconeJanela, std::string> instalar_icone_janela(const Imagem& imagem,
                                                              std::string_view nome_icone) {
  // An image with no pixels is not an error: an icon with no directory is returned and no default
  // icon is set.
  if (imagem.largura == 0 || imagem.altura == 0) return IconeJanela{};
  // The size is widened before multiplying, at four bytes per pixel, so a 16x16 image must carry
  // exactly 1024 bytes.
  const std::size_t esperado = std::size_t{imagem.largura} * imagem.altura * 4;
  if (imagem.rgba.size() != esperado) {
    return std::unexpected(std::string("the window icon's pixels do not match its size"));
  }
  GError* erro = nullptr;
  char* criada = g_dir_make_tmp("vantri-icone-XXXXXX", &erro);
  if (criada == nullptr) {
    std::string mensagem = erro->message;
    g_error_free(erro);
    return std::unexpected("the window icon could not be written: " + mensagem);
  }
  // From here the icon owns the directory, so every later failure return removes it.
  IconeJanela icone{std::filesystem::path(criada)};
  const std::filesystem::path arquivo =
      std::filesystem::path(criada) / (std::string(nome_icone) + ".png");
  g_free(criada);

  // The pixels are wrapped without copying, which holds only because the texture is dropped before
  // `imagem` can go away. Each row is width times four bytes.
  GBytes* bytes = g_bytes_new_static(imagem.rgba.data(), imagem.rgba.size());
  auto textura = ObjetoG<GdkTexture>::assumir(
      gdk_memory_texture_new(static_cast<int>(imagem.largura), static_cast<int>(imagem.altura),
                             GDK_MEMORY_R8G8B8A8, bytes, std::size_t{imagem.largura} * 4));
  g_bytes_unref(bytes);
  if (!gdk_texture_save_to_png(textura.get(), arquivo.c_str())) {
    return std::unexpected(std::string("the window icon could not be written"));
  }
  // The directory is added to the icon theme's search path so that the icon name resolves to the
  // PNG file. Without a display, only the default name is set.
  if (GdkDisplay* tela = gdk_display_get_default()) {
    gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(tela),
                                   arquivo.parent_path().c_str());
  }
  // The PNG file and the icon share one name, so a lookup of that name finds the file in the added
  // directory.
  gtk_window_set_default_icon_name(std::string(nome_icone).c_str());
  return icone;
}

}  // namespace vantri::plataforma::shell
