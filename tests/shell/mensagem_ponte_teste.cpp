// Reading a page's call text with its limits, the frame's origin, and the answer envelopes.
#include <gtest/gtest.h>

#include "plataforma/shell/mensagem_ponte.hpp"

namespace vantri::plataforma::shell {
namespace {

TEST(MensagemPonte, LeChamadasBemFormadas) {
  auto comum = ler_chamada(R"({"cmd":"cofre_bio_avaliar","args":{"args":{"credId":"x"}}})");
  ASSERT_TRUE(comum.has_value()) << comum.error();
  EXPECT_EQ(comum->comando, "cofre_bio_avaliar");
  EXPECT_EQ(std::get<Json>(comum->carga), Json::parse(R"({"args":{"credId":"x"}})"));

  auto sem_args = ler_chamada(R"({"cmd":"x"})");
  ASSERT_TRUE(sem_args.has_value());
  EXPECT_EQ(std::get<Json>(sem_args->carga), Json::object());

  // Each character of the bytes text is one byte, 0 to 255.
  auto bytes = ler_chamada("{\"cmd\":\"b\",\"bytes\":\"\\u0000A\xC2\x80\xC3\xBF\"}");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->carga),
            (std::vector<std::uint8_t>{0, 'A', 0x80, 0xFF}));
}

TEST(MensagemPonte, RecusaEntradaMalFormada) {
  const struct {
    std::string texto;
    std::string recusa_comeca;
  } casos[] = {
      {"nao e json", "IPC call is not a JSON object"},
      {"[1,2]", "IPC call is not a JSON object"},
      {"{\"cmd\":\"x\"", "IPC call is not a JSON object"},
      {"{\"args\":{}}", "IPC call has no command name"},
      {"{\"cmd\":7}", "IPC call has no command name"},
      {"{\"cmd\":\"\"}", "IPC call has no command name"},
      {"{\"cmd\":\"b\",\"bytes\":[1]}", "command b sent a malformed byte payload"},
      {"{\"cmd\":\"b\",\"bytes\":\"\xC4\x80\"}",
       "command b: byte payload holds a character above 255"},
      {"{\"cmd\":\"x\",\"args\":\"\xFF\"}", "IPC call is not a JSON object"},
      {std::string(TAMANHO_MAXIMO_CHAMADA + 1, ' '), "IPC call is too large"},
      {"{\"cmd\":\"x\",\"args\":" + std::string(65, '[') + std::string(65, ']') + "}",
       "IPC call nests deeper than 64 levels"},
  };
  for (const auto& c : casos) {
    auto r = ler_chamada(c.texto);
    ASSERT_FALSE(r.has_value()) << c.texto.substr(0, 40);
    EXPECT_TRUE(r.error().starts_with(c.recusa_comeca)) << r.error();
  }
}

TEST(MensagemPonte, ProfundidadeContaSoEstruturasForaDeTextos) {
  // 63 levels of args inside the call object: 64 in all, the limit.
  std::string no_limite =
      "{\"cmd\":\"x\",\"args\":" + std::string(63, '[') + std::string(63, ']') + "}";
  EXPECT_TRUE(ler_chamada(no_limite).has_value());
  // Brackets and escaped quotes inside strings are text, not nesting.
  std::string em_texto = "{\"cmd\":\"x\",\"args\":\"\\\"" + std::string(500, '[') + "\"}";
  EXPECT_TRUE(ler_chamada(em_texto).has_value());
}

TEST(MensagemPonte, OrigemDoQuadro) {
  EXPECT_TRUE(
      std::holds_alternative<ConteudoLocal>(*origem_do_quadro("vantri://localhost/index.html")));
  auto remota = origem_do_quadro("https://vantri.ai/app?src=desktop");
  ASSERT_TRUE(remota.has_value());
  ASSERT_TRUE(std::holds_alternative<url::Url>(*remota));
  EXPECT_EQ(std::get<url::Url>(*remota).href(), "https://vantri.ai/app?src=desktop");
  // The shell's scheme on another host is not the local content.
  auto outro = origem_do_quadro("vantri://outro/index.html");
  ASSERT_TRUE(outro.has_value());
  EXPECT_TRUE(std::holds_alternative<url::Url>(*outro));
  EXPECT_FALSE(origem_do_quadro("").has_value());
}

TEST(MensagemPonte, Envelopes) {
  EXPECT_EQ(Json::parse(envelope_resolvido(R"({"segredo":"abc"})")),
            Json::parse(R"({"ok":true,"valor":{"segredo":"abc"}})"));
  EXPECT_EQ(Json::parse(envelope_resolvido("")), Json::parse(R"({"ok":true,"valor":null})"));
  EXPECT_EQ(Json::parse(envelope_rejeitado(Json{{"message", "cancelado"}, {"code", "cancelado"}})),
            Json::parse(R"({"ok":false,"valor":{"code":"cancelado","message":"cancelado"}})"));
  // A string that is not UTF-8 must not throw on its way to the page.
  EXPECT_TRUE(Json::accept(envelope_rejeitado(Json("nome \xFF ruim"))));
}

}  // namespace
}  // namespace vantri::plataforma::shell
