// Status texts, exit statuses and stderr messages of zekucode-cli.
#include "cli/cli_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// stderr is one for the process, and so is the line that may stand on it.
void (*lineClearer)(void* context) = nullptr;
void* lineClearerContext = nullptr;
bool quiet = false;
const char* messageCommand = nullptr;

// Whether the text already begins with the command's name, as "set: ..." or "search new: ...".
bool namesCommand(const std::string& text) {
  const std::size_t length = std::strlen(messageCommand);
  return text.compare(0, length, messageCommand) == 0 &&
         (text[length] == ':' || text[length] == ' ');
}

void say(const char* format, std::va_list arguments) {
  std::va_list counting;
  va_copy(counting, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);

  if (lineClearer != nullptr) {
    lineClearer(lineClearerContext);
  }
  std::fprintf(stderr, "%s: ", kProgramName);
  if (messageCommand != nullptr && !namesCommand(text))
    std::fprintf(stderr, "%s: ", messageCommand);
  std::fputs(text.c_str(), stderr);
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

void setLineClearer(void (*clear)(void* context), void* context) {
  lineClearer = clear;
  lineClearerContext = context;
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

void setMessageCommand(const char* name) {
  messageCommand = name;
}

void setQuiet(bool silenced) {
  quiet = silenced;
}

bool quietRequested() {
  return quiet;
}
