// Code file -> code text, with the limits of the file-text and code-text buffers.
#include "cli/code_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"

int loadCodeFile(const char* givenPath, bool* partLeftOut) {
  // The code text goes to the parser byte for byte, CR LF included: stdin in binary mode.
  std::FILE* file = openInputStream(givenPath);
  if (file == nullptr) {
    message("cannot read code file %s: %s", givenPath, std::strerror(errno));
    return kExitNoInput;
  }
  const std::string name = inputName(givenPath);
  const char* path = name.c_str();
  const std::size_t length = std::fread(appState.fileText, 1, kFileTextSize, file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  const bool longer = !failed && length == kFileTextSize && std::fgetc(file) != EOF;
  closeInputStream(file);
  if (failed) {
    message("cannot read code file %s: %s", path, std::strerror(readError));
    return kExitNoInput;
  }
  appState.fileText[length] = '\0';

  const std::size_t textLength = std::strlen(appState.fileText);
  const std::size_t codeLength = textLength < kCodeTextSize - 1 ? textLength : kCodeTextSize - 1;
  // The parser never reads past the NUL, but a clean buffer keeps one --every run from
  // depending on the text of the run before.
  std::memset(appState.codeText, 0, sizeof appState.codeText);
  std::memcpy(appState.codeText, appState.fileText, codeLength);

  if (partLeftOut != nullptr) {
    *partLeftOut = longer || codeLength < length;
  }
  if (longer) {
    message("%s: only its first %u bytes are read", path, static_cast<unsigned>(kFileTextSize));
  }
  if (textLength < length) {
    message("%s: the text ends at the NUL byte at offset %u; the rest is left out", path,
            static_cast<unsigned>(textLength));
  } else if (codeLength < textLength) {
    message("%s: only its first %u characters are used as codes", path,
            static_cast<unsigned>(codeLength));
  }
  return kExitOk;
}
