// The console memory that disasm, xref and patch look at: a memory image file (a whole 2 MiB image
// as dump 80000000 200000 writes it, or FILE@ADDRESS for a dump of a range), a search session's
// first scan, or one read of a range from the console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "memory_tools/block_range.h"

struct CodeMemory {
  std::uint32_t address = 0;  // console address of bytes[0]
  std::vector<std::uint8_t> bytes;

  bool holds(std::uint32_t first, std::uint32_t length) const;
  // The little-endian word at `at` (inside the memory).
  std::uint32_t wordAt(std::uint32_t at) const;
};

// --image's text: FILE, or FILE@ADDRESS with ADDRESS in hex inside memory and a multiple of 4.
struct ImageFile {
  std::string path;
  std::optional<std::uint32_t> address;  // none: a whole image from 80000000
};
bool readImageFile(const char* what, const char* text, ImageFile& image, std::string& error);

// Reads the file. kExitOk; kExitNoInput or kExitDataError (a whole image that is not 2 MiB, a
// range past the end of memory) after a message that begins with the command's name.
int loadImageFile(const char* command, const ImageFile& image, CodeMemory& memory);

// The first scan of a search session (search new's read), when it still holds the whole of its
// range: the file keeps only the blocks that hold a candidate, or did before a step it can
// still take back, so a first test or old steps leave it in part.
// kExitOk; kExitNoInput, or kExitDataError for a file that is no session of this version or
// one whose first scan is no longer whole, after a message that begins with the command's name.
int loadSessionFirstScan(const char* command, const char* path, CodeMemory& memory);

// Reads the range from the console in one run, with a progress line. kExitOk, or the run's
// exit status after its messages.
int readConsoleCode(const char* command, CommandContext& context, MemoryRange range,
                    CodeMemory& memory);
