// CODE SET and the adapter check: the dialog's way to the adapter.
#pragma once

// The port-name table: fixed 16-character slots numbered from 1, the number being the radio
// choice ("378h" is 1, "278h" is 2).
inline constexpr int kPortNameSlot = 16;
inline constexpr int kPortEntry378 = 1;
inline constexpr int kPortEntry278 = 2;
const char* portNameEntry(int number);

// Selects appState.portBase, synchronises and sends the exit command; a failure is reported.
void checkAdapter();
// Takes the code field and the port from the window, then parse, read pass, apply, write pass.
void runCodeSet();
