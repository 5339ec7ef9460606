// The libbrotli decoder, streamed so that a damaged or hostile stream cannot exceed the cap.
#include "plataforma/shell/brotli.hpp"

#include <brotli/decode.h>

#include <memory>

namespace vantri::plataforma::shell {

std::expected<std::vector<std::uint8_t>, std::string> descomprimir_brotli(
    std::span<const std::uint8_t> comprimido, std::size_t limite) {
  // The decoder state is freed by BrotliDecoderDestroyInstance on every return path, error or
  // success.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decodificador(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decodificador) return std::unexpected(std::string("out of memory"));

  std::vector<std::uint8_t> saida;
  // The decoder advances entrada and entrada_restante itself, so each pass of the loop resumes
  // where the last one stopped; the whole span is offered at once.
  std::size_t entrada_restante = comprimido.size();
  const std::uint8_t* entrada = comprimido.data();
  for (;;) {
    std::uint8_t bloco[16384];
    std::size_t saida_restante = sizeof bloco;
    std::uint8_t* proximo = bloco;
    auto resultado = BrotliDecoderDecompressStream(decodificador.get(), &entrada_restante, &entrada,
                                                   &saida_restante, &proximo, nullptr);
    // The cap is checked before the chunk is appended and before the result is looked at, so saida
    // never grows past limite. Example: limite 20000 takes the first 16384-byte chunk, but a
    // second full chunk would make 32768 and fails.
    std::size_t produzidos = sizeof bloco - saida_restante;
    if (saida.size() + produzidos > limite) {
      return std::unexpected("the asset is larger than " + std::to_string(limite) + " bytes");
    }
    saida.insert(saida.end(), bloco, bloco + produzidos);
    switch (resultado) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // The stream ended while input was left over.
        if (entrada_restante != 0)
          return std::unexpected(std::string("trailing bytes after the stream"));
        return saida;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All input was already handed over, so more input can only mean the stream stops early.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return std::unexpected(std::string("the stream is truncated"));
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::unexpected(
            std::string("the stream is damaged: ") +
            BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decodificador.get())));
    }
  }
}

}  // namespace vantri::plataforma::shell
