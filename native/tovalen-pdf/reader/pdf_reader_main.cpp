// tovalen-pdf-reader: the program in which a PDF is parsed, started by ChildPdfReader
// (pdf/child_pdf_reader.h) with the file's bytes as its standard input and the parser library to
// load as its one argument. It answers through descriptor 3 and ends with _exit, running no
// exit handlers of the libraries it loaded. Started any other way, it does nothing. Before the
// parser reads a byte of the file the process is limited and confined (reader_confinement.h).
#include <unistd.h>

#include <string>
#include <string_view>

#include "pdf/pdf_answer.h"
#include "pdf/plugin_pdf_reader.h"
#include "platform/limited_child.h"
#include "reader_confinement.h"

int main(int argc, char** argv) {
  using namespace tovalen;
  const auto start = platform::enter_limited_child();
  if (!start || argc != 2) ::_exit(2);
  platform::ChildOutput answer = platform::child_answer_pipe();
  const auto input = platform::map_child_input();
  if (!input) ::_exit(2);
  auto parser = load_plugin_pdf_reader(argv[1]);
  if (!parser) ::_exit(write_reader_unavailable(parser.error().message, answer));
  // From here on the file's content is read: the limits and the confinement hold before the
  // first byte is. Unconfined, the reader does not parse at all.
  platform::limit_this_child(*start);
  if (const std::string why = pdf_reader::confine_reader(TOVALEN_POPPLER_DATADIR); !why.empty()) {
    ::_exit(write_reader_unavailable(pdf_reader_unavailable("tovalen-pdf-reader", "无法隔离解析进程（" + why + "）").message,
                                     answer));
  }
  int status = 1;
  try {
    status = write_pdf_answer(**parser, *input, answer);
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}
