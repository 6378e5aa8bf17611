/*
 * Shortens captured output to a tail for the report, and turns a pipe's bytes into text for a
 * reader thread.
 */
#include "agent/output_capture.h"

#include "lib/utf8.h"

namespace tovalen {

std::string tail_text(std::string_view text) {
  if (text.size() <= TAIL_LIMIT) return std::string(text);
  std::size_t cut = text.size() - TAIL_LIMIT;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  std::string out = "…（已截断前 " + std::to_string(cut) + " 字节）\n";
  out.append(text.substr(cut));
  return out;
}

std::string read_pipe_to_string(platform::PipeEnd pipe, const platform::StopSignal& stop) {
  try {
    std::string bytes = platform::read_pipe(pipe, stop);
    pipe.close();
    return utf8::decode_lossy(bytes);
  } catch (const std::exception&) {
    return {};  // a reader that failed contributes the empty text
  }
}

}  // namespace tovalen
