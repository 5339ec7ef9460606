// The opener's page script in a real WebKit page: which link clicks it sends to the URL command.
// Runs under its own Xvfb and private session bus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <stdlib.h>
#include <webkit/webkit.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "opener/barramento_privado.hpp"
#include "opener/sistema_falso.hpp"
#include "plataforma/json/json.hpp"

namespace vantri::plataforma::opener {
namespace {

using namespace std::chrono_literals;

// The page stands in for the shell's bridge: window.vantri.invoke records each call.
constexpr const char* PAGINA = R"html(<!doctype html>
<html><head><meta charset="utf-8"><script>
  window.chamadas = [];
  window.vantri = { invoke: (comando, args) => { chamadas.push({comando, args}); return Promise.resolve(null); } };
  document.addEventListener('click', (e) => { if (e.target.id === 'cancelado-documento') e.preventDefault(); });
</script></head><body>
<a id="blank" href="https://outro.example/x" target="_blank">x</a>
<a id="simples" href="https://outro.example/s">s</a>
<a id="maiusculas" href="https://outro.example/m" target="_BLANK">m</a>
<a id="relativo" href="/rel?q=1" target="_blank">r</a>
<a id="http" href="http://outro.example/h" target="_blank">h</a>
<a id="mail" href="mailto:alguem@example.com" target="_blank">m</a>
<a id="tel" href="tel:+5511999999999" target="_blank">t</a>
<a id="ftp" href="ftp://outro.example/f" target="_blank">f</a>
<a id="js" href="javascript:void(0)" target="_blank">j</a>
<a id="semhref" target="_blank">n</a>
<a id="cancelado" href="https://outro.example/c" target="_blank" onclick="event.preventDefault()">c</a>
<a id="cancelado-documento" href="https://outro.example/d" target="_blank">d</a>
<a id="pai" href="https://outro.example/pai" target="_blank"><span id="dentro">s</span></a>
<map name="mapa"><area id="area" href="https://outro.example/area" target="_blank" shape="rect" coords="0,0,9,9"></map>
<div id="sombra"></div>
</body></html>)html";

// Clicks every case and answers, per case, whether the click was cancelled and what was invoked.
constexpr const char* CLIQUES = R"js(
  const quadro = document.createElement('iframe');
  quadro.srcdoc = `<base target="_blank"><script>
      window.chamadas = [];
      window.vantri = { invoke: (comando, args) => { chamadas.push({comando, args}); } };
    </scr` + `ipt>
    <a id="herda" href="https://outro.example/herda">h</a>
    <a id="vazio" href="https://outro.example/vazio" target="">v</a>
    <a id="self" href="https://outro.example/self" target="_self">s</a>`;
  await new Promise((pronto) => { quadro.onload = pronto; document.body.appendChild(quadro); });
  const sombra = document.getElementById('sombra').attachShadow({mode: 'open'});
  sombra.innerHTML = '<a id="na-sombra" href="https://outro.example/sombra" target="_blank">s</a>';

  const clicar = (doc, elemento, opcoes) => {
    const janela = doc.defaultView;
    janela.chamadas.length = 0;
    const evento = new janela.MouseEvent('click', Object.assign(
        {bubbles: true, cancelable: true, composed: true, button: 0}, opcoes));
    const seguiu = elemento.dispatchEvent(evento);
    return {cancelado: !seguiu, chamadas: janela.chamadas.slice()};
  };
  const pagina = (id, opcoes = {}) => clicar(document, document.getElementById(id), opcoes);
  const doQuadro = (id) =>
      clicar(quadro.contentDocument, quadro.contentDocument.getElementById(id), {});
  return JSON.stringify({
    'blank': pagina('blank'),
    'simples': pagina('simples'),
    'simples+ctrl': pagina('simples', {ctrlKey: true}),
    'simples+shift': pagina('simples', {shiftKey: true}),
    'blank+meta': pagina('blank', {metaKey: true}),
    'blank+alt': pagina('blank', {altKey: true}),
    'blank+meio': pagina('blank', {button: 1}),
    'maiusculas': pagina('maiusculas'),
    'relativo': pagina('relativo'),
    'http': pagina('http'),
    'mail': pagina('mail'),
    'tel': pagina('tel'),
    'ftp': pagina('ftp'),
    'js': pagina('js'),
    'semhref': pagina('semhref'),
    'cancelado': pagina('cancelado'),
    'cancelado-documento': pagina('cancelado-documento'),
    'dentro': pagina('dentro'),
    'area': pagina('area'),
    'na-sombra': clicar(document, sombra.getElementById('na-sombra'), {}),
    'herda': doQuadro('herda'),
    'vazio': doQuadro('vazio'),
    'self': doQuadro('self'),
  });
)js";

struct LiberaGObject {
  void operator()(gpointer objeto) const { g_object_unref(objeto); }
};

// Runs the main context until `pronto` holds or time runs out.
template <class F>
bool esperar(F pronto, std::chrono::milliseconds limite = 20s) {
  // pronto is checked before each round, so a condition that already holds returns at once without
  // running the loop.
  auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    // A blocking iteration dispatches pending sources; the load and JavaScript callbacks that set
    // the flags run here, and the deadline is checked only between rounds.
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

class ScriptPagina : public testing::Test {
 protected:
  // The whole suite shares one Xvfb and one private bus, both set up before GTK is initialised.
  static void SetUpTestSuite() {
    // -displayfd 1 makes Xvfb choose a free display and write its number to standard output, which
    // Processo reads; a line "5" becomes DISPLAY ":5".
    xvfb_ = std::make_unique<teste::Processo>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp"});
    auto numero = xvfb_->ler_linha();
    // Without a number there is no display to point GTK at.
    ASSERT_TRUE(numero) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + *numero).c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GTK_A11Y", "none", 1);
    barramento_ = std::make_unique<teste::BarramentoPrivado>();
    // Must come before anything connects to a session bus, hence before gtk_init_check.
    barramento_->usar_como_sessao();
    ASSERT_TRUE(gtk_init_check());
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of creation.
    barramento_.reset();
    xvfb_.reset();
  }

  // Loads PAGINA with the opener's script in every frame, runs CLIQUES, and returns its answer.
  Json executar() {
    // Only the opener's page script is used here; the page's own vantri.invoke records the calls,
    // so the fake system receives nothing.
    Opener opener(std::make_shared<teste::SistemaFalso>());
    auto* conteudo = webkit_user_content_manager_new();
    // Injected into all frames at document start, so it is in place before PAGINA's own script
    // runs and also inside the srcdoc iframe that CLIQUES adds.
    auto* script = webkit_user_script_new(
        opener.script_pagina().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(conteudo, script);
    // The content manager now holds the script, so the local reference is released.
    webkit_user_script_unref(script);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", conteudo, nullptr));
    g_object_unref(conteudo);
    // A click the script lets through would navigate away: no navigation leaves the page.
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decisao,
                                    WebKitPolicyDecisionType tipo, gpointer) -> gboolean {
                       // Response decisions pass untouched; only navigation and new-window
                       // decisions are filtered below.
                       if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                       auto* acao = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
                       const char* uri =
                           webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
                       std::string texto = uri ? uri : "";
                       // The page's own base URI and about: documents such as the iframe's srcdoc
                       // load normally; anything else is ignored, so a link the script lets
                       // through leaves the page in place and the remaining clicks still run.
                       if (texto != "https://vantri.ai/" && !texto.starts_with("about:")) {
                         webkit_policy_decision_ignore(decisao);
                         return TRUE;
                       }
                       return FALSE;
                     }),
                     nullptr);
    auto* janela = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(janela), GTK_WIDGET(view));
    // The view sits in a shown window on the Xvfb display while the page loads and the clicks run.
    gtk_window_present(GTK_WINDOW(janela));

    bool carregada = false;
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento, gpointer dados) {
                       // Only the finished event counts; earlier load events leave carregada
                       // false.
                       if (evento == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(dados) = true;
                     }),
                     &carregada);
    webkit_web_view_load_html(view, PAGINA, "https://vantri.ai/");
    // carregada is set by the load-changed handler, which runs inside esperar's loop.
    EXPECT_TRUE(esperar([&] { return carregada; })) << "the page never loaded";

    struct Resultado {
      std::optional<std::string> texto;
      std::string erro;
      bool pronto = false;
    } resultado;
    // CLIQUES runs as the body of an async function, which lets it await the iframe's load; -1
    // means the text is null-terminated, and no arguments or world are given.
    webkit_web_view_call_async_javascript_function(
        view, CLIQUES, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* origem, GAsyncResult* res, gpointer dados) {
          auto* r = static_cast<Resultado*>(dados);
          GError* erro = nullptr;
          JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(origem), res, &erro);
          // The function returns a JSON string, turned into text here and parsed once the loop
          // ends.
          if (valor) {
            char* texto = jsc_value_to_string(valor);
            r->texto = texto;
            g_free(texto);
            g_object_unref(valor);
          } else {
            // A failure without a GError is recorded as "?".
            r->erro = erro ? erro->message : "?";
            if (erro) g_error_free(erro);
          }
          r->pronto = true;
        },
        &resultado);
    EXPECT_TRUE(esperar([&] { return resultado.pronto; }));
    // The window is destroyed before parsing, ending the page for this run.
    gtk_window_destroy(GTK_WINDOW(janela));
    if (!resultado.texto) {
      ADD_FAILURE() << "script failed: " << resultado.erro;
      // An empty object makes every case fail at its contains check, after the failure above.
      return Json::object();
    }
    return Json::parse(*resultado.texto);
  }

  static inline std::unique_ptr<teste::Processo> xvfb_;
  static inline std::unique_ptr<teste::BarramentoPrivado> barramento_;
};

TEST_F(ScriptPagina, EnviaAoComandoSoOsLinksDeNovaJanela) {
  auto resultados = executar();
  // Case -> the URL handed to "plugin:opener|open_url"; none: the click is left to the page.
  const std::map<std::string, std::optional<std::string>> esperado{
      {"blank", "https://outro.example/x"},
      {"simples", std::nullopt},
      {"simples+ctrl", "https://outro.example/s"},
      {"simples+shift", "https://outro.example/s"},
      {"blank+meta", std::nullopt},
      {"blank+alt", std::nullopt},
      {"blank+meio", std::nullopt},
      {"maiusculas", "https://outro.example/m"},
      {"relativo", "https://vantri.ai/rel?q=1"},
      {"http", "http://outro.example/h"},
      {"mail", "mailto:alguem@example.com"},
      {"tel", "tel:+5511999999999"},
      {"ftp", std::nullopt},
      {"js", std::nullopt},
      {"semhref", std::nullopt},
      {"cancelado", std::nullopt},
      {"cancelado-documento", std::nullopt},
      {"dentro", "https://outro.example/pai"},
      {"area", "https://outro.example/area"},
      {"na-sombra", "https://outro.example/sombra"},
      {"herda", "https://outro.example/herda"},
      {"vazio", std::nullopt},
      {"self", std::nullopt},
  };
  // Plain links go only with Ctrl or Shift; Meta, Alt and the middle button are left to the page;
  // _BLANK matches regardless of case; ftp, javascript: and a missing href are not sent; a span
  // inside a link, an area, a shadow-root link and a frame whose base target is _blank all
  // forward, but target="" and _self do not.
  for (const auto& [caso, url] : esperado) {
    SCOPED_TRACE(caso);
    ASSERT_TRUE(resultados.contains(caso));
    const auto& r = resultados[caso];
    const auto& chamadas = r["chamadas"];
    if (url) {
      // The script cancels the default action of each link it forwards, so the page does not also
      // follow it.
      EXPECT_TRUE(r["cancelado"].get<bool>());
      ASSERT_EQ(chamadas.size(), 1u);
      EXPECT_EQ(chamadas[0]["comando"], "plugin:opener|open_url");
      EXPECT_EQ(chamadas[0]["args"], (Json{{"url", *url}}));
    } else {
      EXPECT_TRUE(chamadas.empty());
      // Only the page's own handlers may have cancelled it.
      EXPECT_EQ(r["cancelado"].get<bool>(), caso.starts_with("cancelado"));
    }
  }
}

}  // namespace
}  // namespace vantri::plataforma::opener
