// Status texts, exit statuses and stderr messages of zekucode-cli.
#include "cli/cli_messages.h"

#include <cstdarg>
#include <cstdio>

namespace {

void (*lineClearer)() = nullptr;

}  // namespace

int exitStatusFor(StatusCode code) {
  if (code == kStatusOk) {
    return kExitOk;
  }
  return statusText(code) != nullptr ? -code : kExitIoError;
}

void setLineClearer(void (*clear)()) {
  lineClearer = clear;
}

void message(const char* format, ...) {
  if (lineClearer != nullptr) {
    lineClearer();
  }
  std::fprintf(stderr, "%s: ", kProgramName);
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
