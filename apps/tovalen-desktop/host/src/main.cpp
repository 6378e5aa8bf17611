#include <cstdio>
#include <exception>

#include "process_entry.h"

// An unexpected exception is the program's own failure: report it and end with 101, the code
// of a fatal error of the entry.
int main(int argc, char** argv) {
  try {
    return tovalen::host::process_main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovalen: 内部错误：%s\n", e.what());
  } catch (...) {
    std::fputs("tovalen: 内部错误\n", stderr);
  }
  return 101;
}
