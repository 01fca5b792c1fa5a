// Filter list conversion, default extension and the existence test for the file chooser.
#include "platform/linux/file_chooser.h"

#include <sys/stat.h>

#include <cstring>

// Adapts Windows chooser conventions to plain strings and paths: a NUL-separated filter list
// becomes lines of name and pattern, and names are completed and tested against the file system.
std::string fltkFilterList(const char* windowsFilter) {
  std::string out;
  if (windowsFilter == nullptr) return out;
  const char* p = windowsFilter;
  while (*p != '\0') {
    const char* name = p;
    p += std::strlen(p) + 1;
    if (*p == '\0') break;  // a name without a pattern ends the list
    const char* pattern = p;
    p += std::strlen(p) + 1;
    if (!out.empty()) out += '\n';
    out += name;
    out += '\t';
    out += pattern;
  }
  return out;
}

bool isExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string withDefaultExtension(const std::string& path, const char* defaultExtension) {
  if (defaultExtension == nullptr || defaultExtension[0] == '\0') return path;
  // The search for a dot starts after the last slash, so "/a.b/prog" still gets its extension. A
  // path ending in a slash has no name to extend and is returned unchanged.
  std::size_t nameStart = path.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  if (path.find('.', nameStart) != std::string::npos || nameStart == path.size()) return path;

  std::string extended = path + "." + std::string(defaultExtension, strnlen(defaultExtension, 3));
  if (isExistingFile(path) && !isExistingFile(extended)) return path;
  return extended;
}
