// The program's entry and the dialog procedure every host delivers its messages to.
#pragma once

#include <cstdint>

#include "common/app_state.h"

// Window messages and ids the dialog procedure knows (the Windows values).
inline constexpr std::uint32_t kMsgInitDialog = 0x0110;  // WM_INITDIALOG
inline constexpr std::uint32_t kMsgCommand = 0x0111;     // WM_COMMAND
inline constexpr std::uint32_t kMsgTimer = 0x0113;       // WM_TIMER
inline constexpr std::uintptr_t kAutoRunTimerId = 1110;

// Keeps the command-line text (everything after the program's name, whole) and runs the
// modal dialog "DIALOG1". Returns 0, whatever the dialog returned.
int programEntry(const char* commandLine);

std::intptr_t mainDialogProc(DialogHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
