// Status texts, exit statuses and stderr messages of zekucode-cli.
#include "cli/cli_messages.h"

#include <cstdarg>
#include <cstdio>

namespace {

void (*lineClearer)() = nullptr;
bool quiet = false;

void say(const char* format, std::va_list arguments) {
  if (lineClearer != nullptr) {
    lineClearer();
  }
  std::fprintf(stderr, "%s: ", kProgramName);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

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
  std::va_list arguments;
  va_start(arguments, format);
  say(format, arguments);
  va_end(arguments);
}

void note(const char* format, ...) {
  if (quiet) return;
  std::va_list arguments;
  va_start(arguments, format);
  say(format, arguments);
  va_end(arguments);
}

void setQuiet(bool silenced) {
  quiet = silenced;
}

bool quietRequested() {
  return quiet;
}
