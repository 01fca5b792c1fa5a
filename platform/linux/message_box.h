// MessageBoxA for the Linux window.
#pragma once

#include <cstdint>

class FltkDialogHost;

// Loops that wait for an answer (the dialog's, a box's) look at their end condition at least
// this often, also when it was met inside a timeout callback and no event follows to wake
// them.
inline constexpr double kLoopWakeSeconds = 0.5;

// Shows the box (modal when owned by the dialog) and runs its loop until it is answered or
// the dialog ends under it; returns the answer (kAnswerOk, kAnswerYes, kAnswerNo).
std::int32_t runMessageBox(FltkDialogHost& host, bool owned, const char* text, const char* caption,
                           std::uint32_t type);
