// Build tool: writes zekucode-cli's bash completion script, made from the command table, to
// the file named by its argument.
#include <cstdio>
#include <fstream>

#include "cli/bash_completion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zekucode_bash_completion OUTPUT\n", stderr);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << bashCompletionScript();
  out.close();
  if (!out) {
    std::fprintf(stderr, "zekucode_bash_completion: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
