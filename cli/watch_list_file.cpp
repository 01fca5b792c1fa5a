// Reads a watch list file whole, bounded, and hands it to the watch-list reader.
#include "cli/watch_list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"

namespace {

// A watch list bigger than this is no list a person wrote.
constexpr std::size_t kLongestWatchList = 1 << 20;

// The file's text, or nullopt after a message with the exit status to end with.
std::optional<std::string> readWatchListText(const char* command, const char* path, int& status) {
  std::FILE* file = openInputStream(path);
  if (file == nullptr) {
    message("%s: cannot read watch list %s: %s", command, path, std::strerror(errno));
    status = kExitNoInput;
    return std::nullopt;
  }
  std::string text(kLongestWatchList + 1, '\0');
  const std::size_t length = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  closeInputStream(file);
  if (failed) {
    message("%s: cannot read watch list %s: %s", command, path, std::strerror(readError));
    status = kExitNoInput;
    return std::nullopt;
  }
  if (length > kLongestWatchList) {
    message("%s: %s is longer than %u bytes, too long for a watch list", command, path,
            static_cast<unsigned>(kLongestWatchList));
    status = kExitDataError;
    return std::nullopt;
  }
  text.resize(length);
  return text;
}

}  // namespace

std::optional<std::vector<WatchEntry>> loadWatchList(const char* command, const char* path,
                                                     int& status) {
  const std::optional<std::string> text = readWatchListText(command, path, status);
  if (!text) return std::nullopt;
  const std::string shownPath = inputName(path);
  WatchListProblem problem;
  std::optional<std::vector<WatchEntry>> entries = readWatchList(*text, problem);
  if (!entries) {
    message("%s: %s:%u: %s", command, shownPath.c_str(), problem.line, problem.message.c_str());
    status = kExitDataError;
    return std::nullopt;
  }
  if (entries->empty()) {
    message("%s: %s holds no entry (ADDRESS SIZE NAME, one a line)", command, shownPath.c_str());
    status = kExitDataError;
    return std::nullopt;
  }
  return entries;
}
