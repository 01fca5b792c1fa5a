// Hex view rows and the two ways watch shows them.
#include "cli/hex_view.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kRowBytes = 16;

bool isPrintable(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// A terminal that understands "cursor up" and "erase line"; on Windows the console has to be
// asked to take them. TERM=dumb says the terminal takes none (an editor's shell buffer).
bool takesCursorMovement(std::FILE* out) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
#ifdef _WIN32
  if (_isatty(_fileno(out)) == 0) return false;
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  constexpr DWORD kVirtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
  return (mode & kVirtualTerminal) != 0 || SetConsoleMode(console, mode | kVirtualTerminal) != 0;
#else
  return isatty(fileno(out)) != 0;
#endif
}

std::string localTimeStamp() {
  // One thread: the shared result of localtime is safe here, and it exists everywhere.
  const std::time_t now = std::time(nullptr);
  const std::tm* parts = std::localtime(&now);
  char text[32] = "";
  if (parts != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", parts);
  return text;
}

}  // namespace

std::string hexViewRow(std::uint32_t consoleAddress, const std::uint8_t* bytes, std::size_t count) {
  char piece[16];
  std::snprintf(piece, sizeof piece, "%08X ", static_cast<unsigned>(consoleAddress));
  std::string row = piece;
  std::string text;
  for (std::size_t i = 0; i < kRowBytes; ++i) {
    if (i < count) {
      std::snprintf(piece, sizeof piece, " %02X", static_cast<unsigned>(bytes[i]));
      row += piece;
      text += isPrintable(bytes[i]) ? static_cast<char>(bytes[i]) : '.';
    } else {
      row += "   ";
    }
  }
  return row + "  |" + text + "|";
}

ViewPrinter::ViewPrinter(std::FILE* out) : out_(out), inPlace_(takesCursorMovement(out)) {}

bool ViewPrinter::print(std::uint32_t consoleAddress, const std::uint8_t* bytes,
                        std::size_t length) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < length; at += kRowBytes) {
    const std::size_t count = length - at < kRowBytes ? length - at : kRowBytes;
    rows.push_back(hexViewRow(consoleAddress + static_cast<std::uint32_t>(at), bytes + at, count));
  }
  return printRows(rows);
}

bool ViewPrinter::printRows(const std::vector<std::string>& rows) {
  const std::string stamp = inPlace_ ? "" : localTimeStamp() + "  ";
  if (inPlace_ && rowsShown_ > 0) {
    std::fprintf(out_, "\x1b[%uA", static_cast<unsigned>(rowsShown_));
  }
  for (const std::string& row : rows) {
    std::fprintf(out_, "%s%s%s\n", inPlace_ ? "\r\x1b[2K" : "", stamp.c_str(), row.c_str());
  }
  rowsShown_ = rows.size();
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}
