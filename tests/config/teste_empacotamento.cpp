// The packaging data as cmake --install lays it out, checked with the standard validators where
// this system has them (appstreamcli, xmllint).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "config/configuracao.hpp"

namespace {

namespace fs = std::filesystem;

std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command line built only from fixed text and paths of our own; returns the status.
std::pair<int, std::string> rodar(const std::string& comando) {
  FILE* p = popen((comando + " 2>&1").c_str(), "r");
  std::string texto;
  std::array<char, 512> buffer;
  while (p && std::fgets(buffer.data(), buffer.size(), p)) texto += buffer.data();
  const int status = p ? pclose(p) : -1;
  return {status, texto};
}

fs::path fonte(const std::string& relativo) {
  return fs::path(std::getenv("VANTRI_SOURCE_DIR")) / relativo;
}

TEST(Empacotamento, InstallsDesktopEntryMetainfoAndIcons) {
  std::string modelo = (fs::temp_directory_path() / "vantri-pacote-XXXXXX").string();
  ASSERT_NE(mkdtemp(modelo.data()), nullptr);
  const fs::path prefixo = modelo;
  const auto [status, saida] =
      rodar("cmake --install '" + std::string(std::getenv("VANTRI_BINARY_DIR")) + "' --prefix '" +
            prefixo.string() + "' --component pacote");
  ASSERT_EQ(status, 0) << saida;
  const auto share = prefixo / "share";
  const auto desktop = ler(share / "applications/ai.vantri.desktop.desktop");
  ASSERT_FALSE(desktop.empty());
  for (const char* linha : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Vantri\n",
                            "\nExec=vantri\n", "\nIcon=ai.vantri.desktop\n"})
    EXPECT_NE(desktop.find(linha), std::string::npos) << linha;
  for (const char* tamanho : {"32x32", "128x128", "256x256", "512x512"})
    EXPECT_TRUE(
        fs::is_regular_file(share / "icons/hicolor" / tamanho / "apps/ai.vantri.desktop.png"))
        << tamanho;
  const auto metainfo = share / "metainfo/ai.vantri.desktop.metainfo.xml";
  const auto [valido, relatorio] =
      rodar("appstreamcli validate --no-net '" + metainfo.string() + "'");
  EXPECT_EQ(valido, 0) << relatorio;
  fs::remove_all(prefixo);
}

// The value of `chave` in the entry's [Desktop Entry] group, if it is there.
std::optional<std::string> valor_entrada(const std::string& entrada, const std::string& chave) {
  std::istringstream linhas(entrada);
  std::string linha;
  bool no_grupo = false;
  while (std::getline(linhas, linha)) {
    if (linha.starts_with("[")) no_grupo = linha == "[Desktop Entry]";
    if (no_grupo && linha.starts_with(chave + "=")) return linha.substr(chave.size() + 1);
  }
  return std::nullopt;
}

// On X11 the desktop ties a window to its launcher by the window's class, which is the program's
// name that the shell sets from the application identifier. The entry must name the same class
// (or, without StartupWMClass, be named after it).
TEST(Empacotamento, DesktopEntryNamesTheWindowClass) {
  const auto configuracao = vantri::config::montar_configuracao_app({}).value();
  const std::string classe = configuracao.identificador;
  const auto entrada = fonte("packaging/linux/" + classe + ".desktop");
  ASSERT_TRUE(fs::is_regular_file(entrada)) << entrada;
  const auto classe_entrada = valor_entrada(ler(entrada), "StartupWMClass");
  EXPECT_EQ(classe_entrada.value_or(classe), classe);
}

TEST(Empacotamento, MacosPropertyListAndEntitlements) {
  const auto plist = fonte("packaging/macos/Info.plist");
  const auto direitos = fonte("packaging/macos/vantri.entitlements");
  const auto [bem_formado, erros] =
      rodar("xmllint --noout '" + plist.string() + "' '" + direitos.string() + "'");
  EXPECT_EQ(bem_formado, 0) << erros;
  const auto p = ler(plist);
  for (const char* parte : {"<key>LSMinimumSystemVersion</key>\n  <string>10.13</string>",
                            "<key>CFBundleIdentifier</key>\n  <string>ai.vantri.desktop</string>",
                            "<key>CFBundleShortVersionString</key>\n  <string>0.3.0</string>",
                            "<key>NSCameraUsageDescription</key>"})
    EXPECT_NE(p.find(parte), std::string::npos) << parte;
  const auto d = ler(direitos);
  for (const char* parte :
       {"<key>com.apple.security.device.audio-input</key>\n  <true/>",
        "<key>com.apple.security.device.camera</key>\n  <true/>",
        "<key>com.apple.security.network.client</key>\n  <true/>",
        "<key>com.apple.application-identifier</key>\n  "
        "<string>K8WZT3QX5P.ai.vantri.desktop</string>",
        "<key>com.apple.developer.team-identifier</key>\n  <string>K8WZT3QX5P</string>",
        "<key>keychain-access-groups</key>\n  <array>\n    "
        "<string>K8WZT3QX5P.ai.vantri.desktop</string>"})
    EXPECT_NE(d.find(parte), std::string::npos) << parte;
  EXPECT_EQ(d.find("com.apple.security.app-sandbox"), std::string::npos);
}

}  // namespace
