// Progress line of zekucode-cli; a terminal-only nicety, so it never reaches a pipe or a file.
#include "cli/progress.h"

#include <cstdio>

#include "cli/cli_messages.h"

#ifdef _WIN32
#include <io.h>
// Draws one line on stderr that is either a running pass or a standing note, overwriting it with
// carriage returns. beginPass arms the line, each conversationBegun redraws it, and endPass blanks
// it and brings the note back. The visible and active flags and the widest length drawn are shared
// by all of these.
#define ZEKUCODE_ISATTY(fd) _isatty(fd)
#define ZEKUCODE_FILENO(stream) _fileno(stream)
#else
#include <unistd.h>
#define ZEKUCODE_ISATTY(fd) isatty(fd)
#define ZEKUCODE_FILENO(stream) fileno(stream)
#endif

namespace {

// A pass this short is over before a line would be worth reading.
constexpr std::uint32_t kFewBlocks = 4;

}  // namespace

std::string progressText(const char* pass, std::uint32_t done, std::uint32_t total,
                         long long elapsedSeconds) {
  char left[32] = "-:--";
  if (done > 0) {
    // Time so far, scaled by blocks left over blocks done: 5 of 20 after 10 s gives 10 * 15 / 5 =
    // 30 s. The caller must keep done within total, or the unsigned difference wraps.
    const long long seconds = elapsedSeconds * static_cast<long long>(total - done) / done;
    std::snprintf(left, sizeof left, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  char text[160];
  // The percentage is worked out in 64 bits, since 100 * done can pass 32 bits; a total of zero
  // counts as 100%.
  std::snprintf(text, sizeof text, "%s %u/%u blocks %3u%%  %lld:%02lld elapsed, %s left", pass,
                static_cast<unsigned>(done), static_cast<unsigned>(total),
                total == 0 ? 100u : static_cast<unsigned>(100ull * done / total),
                elapsedSeconds / 60, elapsedSeconds % 60, left);
  return text;
}

Progress::Progress()
    : terminal_(ZEKUCODE_ISATTY(ZEKUCODE_FILENO(stderr)) != 0 && !quietRequested()) {}

void Progress::beginPass(const char* name, std::uint32_t total) {
  name_ = name;
  total_ = total;
  begun_ = 0;
  active_ = terminal_ && total > kFewBlocks;
  started_ = std::chrono::steady_clock::now();
  // The pass line takes the note's place.
  if (active_) clear();
}

void Progress::conversationBegun() {
  if (!active_) {
    return;
  }
  ++begun_;
  show();
}

void Progress::endPass(bool complete) {
  if (!active_) {
    return;
  }
  if (complete) {
    // One past the total makes show() report every block done, as the last block has no later
    // conversation to count it.
    begun_ = total_ + 1;
    show();
  }
  clear();
  active_ = false;
  showNote();
}

void Progress::setNote(const char* note) {
  // An unchanged note is redrawn only if it was blanked in the meantime.
  if (note_ == note && (visible_ || note_.empty())) return;
  note_ = note;
  if (active_) return;
  clear();
  showNote();
}

void Progress::showNote() {
  if (!terminal_ || note_.empty()) return;
  const int length = std::fprintf(stderr, "\rzekucode-cli: %s", note_.c_str());
  // The leading carriage return takes no column. The length only grows, so clear() blanks the
  // widest line drawn.
  if (length - 1 > shownLength_) shownLength_ = length - 1;
  std::fflush(stderr);
  visible_ = true;
}

void Progress::clear() {
  if (visible_) {
    // Blanks rather than an erase sequence: not every console understands one.
    std::fprintf(stderr, "\r%*s\r", shownLength_, "");
    std::fflush(stderr);
    visible_ = false;
  }
}

void Progress::show() {
  // The conversation under way is not done yet: at the third, two blocks are.
  const std::uint32_t done = begun_ > total_ ? total_ : begun_ - 1;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_)
          .count();
  const int length = std::fprintf(stderr, "\rzekucode-cli: %s",
                                  progressText(name_, done, total_, elapsed).c_str());
  if (length - 1 > shownLength_) {
    shownLength_ = length - 1;
  }
  std::fflush(stderr);
  visible_ = true;
}
