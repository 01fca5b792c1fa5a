// What a front end hears of a held run while it goes (for a progress display), and how it
// asks the run to stop. Handed to each run; the layer keeps no pointer to it afterwards.
#pragma once

#include <cstdint>

class ConsoleEvents {
 public:
  virtual ~ConsoleEvents() = default;
  // A pass named "read", "write" or "verify" begins over `blocks` blocks.
  virtual void passBegun(const char* pass, std::uint32_t blocks) {
    (void)pass;
    (void)blocks;
  }
  // A block conversation of the pass begins, so the ones before it are done.
  virtual void conversationBegun() {}
  // The pass is over; complete when it moved every block it was to move.
  virtual void passEnded(bool complete) { (void)complete; }
  // Asked before each block conversation, never during one: true ends the run there, with
  // ConsoleResult::Stopped. The blocks moved so far stay moved.
  virtual bool stopRequested() { return false; }
};

// A run nobody watches and nobody stops.
inline ConsoleEvents& quietConsoleEvents() {
  static ConsoleEvents quiet;
  return quiet;
}
