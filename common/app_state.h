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
  MemoryImage memoryImage;
  CodeTable codeTable;
  DirtyBlockMap dirtyBlockMap;
  char codeText[kCodeTextSize];
  char fileText[kFileTextSize + 1];
  char fileName[kFileNameSize];
  char portText[kPortTextSize];
  std::uint32_t portBase;
  std::uint16_t selectedPort;
  std::int32_t autoRunChecked;
  std::uint32_t autoRunIntervalMs;
  const char* commandLine;
  DialogHandle dialogHandle;
};

// Static storage: zeroed before main runs.
extern AppState appState;
