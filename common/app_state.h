// The one process-wide state record of the tool and the types every layer shares.
// Every buffer has a fixed size; nothing here is allocated while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>

// Console memory 0x80000000-0x801FFFFF, mirrored on the PC.
inline constexpr std::uint32_t kConsoleMemoryBase = 0x80000000u;
inline constexpr std::size_t kMemoryImageSize = 2097152;
inline constexpr std::size_t kBlockSize = 256;
inline constexpr std::size_t kBlockCount = kMemoryImageSize / kBlockSize;  // 8192

inline constexpr std::size_t kCodeTableCapacity = 8000;
inline constexpr std::size_t kCodeTextSize = 102400;  // terminator included
inline constexpr std::size_t kFileTextSize = 102400;  // plus one terminator
inline constexpr std::size_t kFileNameSize = 102400;
inline constexpr std::size_t kPortTextSize = 256;  // terminator included

struct CodeRecord {
  std::uint32_t type;
  std::uint32_t address;  // offset into the memory image
  std::uint32_t value;
};

struct CodeTable {
  CodeRecord records[kCodeTableCapacity];
  std::uint32_t count;
};

using MemoryImage = std::uint8_t[kMemoryImageSize];
using DirtyBlockMap = std::uint8_t[kBlockCount];

// The failures that reach the user. The link's own negative results are not StatusCodes.
using StatusCode = std::int32_t;
inline constexpr StatusCode kStatusOk = 0;
inline constexpr StatusCode kStatusNoResponse = -1;     // syncAdapter failed
inline constexpr StatusCode kStatusExitModeError = -2;  // exitCommandMode negative
inline constexpr StatusCode kStatusNoGameRunning = -3;  // exitCommandMode returned 1
inline constexpr StatusCode kStatusReadSumError = -4;   // ten failed readBlock attempts
inline constexpr StatusCode kStatusWriteSumError = -5;  // ten failed writeBlock attempts

// Opaque to every layer but the host that created the window.
using DialogHandle = void*;

struct AppState {
  // Console memory as CODE SET last read it, with the codes applied on top.
  MemoryImage memoryImage;
  CodeTable codeTable;
  // 1 for each 256-byte block a code touches: the blocks CODE SET reads and writes.
  DirtyBlockMap dirtyBlockMap;
  // The code field's text as CODE SET took it; the parser reads it from here.
  char codeText[kCodeTextSize];
  // Scratch text shared by whoever needs a large buffer for a moment: a file's contents on
  // FILE READ and FILE WRITE, the seconds field, the help box's text. Nothing in it lasts.
  char fileText[kFileTextSize + 1];
  // The file-name field's text: the file FILE READ and FILE WRITE use.
  char fileName[kFileNameSize];
  // The port field's text, as last read.
  char portText[kPortTextSize];
  // The port the user asked for, read from the port field or the chosen radio button: a 32-bit
  // number, of which the link uses the low 16 bits.
  std::uint32_t portBase;
  // The data register address the link talks to now: set by selectPort, 0 when no port is
  // selected (none asked for, or the device could not claim it).
  std::uint16_t selectedPort;
  // The AUTORUN box as last read (nonzero: checked).
  std::int32_t autoRunChecked;
  // The AUTORUN period in milliseconds, from the seconds field (0: none). The timer runs
  // while both this and autoRunChecked are nonzero.
  std::uint32_t autoRunIntervalMs;
  // The program's command line: it chooses the port to start with (0 or 1: 378h, 2: 278h,
  // anything else: the port field's text).
  const char* commandLine;
  // The code file the program was started to open (--open FILE), loaded at WM_INITDIALOG as
  // FILE READ loads a chosen file; nullptr for none.
  const char* fileToOpen;
  DialogHandle dialogHandle;
};

// Static storage: zeroed before main runs.
extern AppState appState;

// Unmarks every block of appState.dirtyBlockMap.
void clearDirtyBlockMap();
