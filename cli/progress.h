// The "read 12/300 blocks  4%  0:03 elapsed, 1:12 left" line on stderr while a pass moves
// more than a few blocks, and a standing note between passes, shown only when stderr is a
// terminal. The time left is the pace of the blocks done so far, so it is the pace of this port
// and adapter.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// "read 5/20 blocks  25%  0:10 elapsed, 0:30 left": done of total blocks after elapsed
// seconds; the time left goes at the pace so far ("-:--" before the first block is done).
std::string progressText(const char* pass, std::uint32_t done, std::uint32_t total,
                         long long elapsedSeconds);

class Progress {
 public:
  // Enabled only when stderr is a terminal and -q was not given.
  Progress();

  // Starts a pass over total blocks, named "read" or "write".
  void beginPass(const char* name, std::uint32_t total);
  // A conversation of the pass has begun, so the ones before it are done.
  void conversationBegun();
  // Shows the pass as complete (when it was) and takes the line away again.
  void endPass(bool complete);
  // Blanks the line, so that a message can be written in its place.
  void clear();
  // A standing note for the line between passes ("" for none): shown now unless a pass is under
  // way, and again after each pass, until another note replaces it.
  void setNote(const char* note);

 private:
  void show();
  void showNote();

  bool terminal_;
  bool visible_ = false;
  bool active_ = false;
  const char* name_ = "";
  std::uint32_t total_ = 0;
  std::uint32_t begun_ = 0;
  int shownLength_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::string note_;
};
