// Console memory for disasm, xref and patch, from a file or from the console.
#include "cli/code_memory.h"

#include <algorithm>
#include <cstring>

#include "cli/adapter_session.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/little_endian.h"
#include "console_access/memory_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/saved_file.h"
#include "memory_tools/search_session_file.h"

// Fills a CodeMemory from an image file, a search session's first scan or a read of the console.
// An --image text goes through readImageFile, whose result loadImageFile then loads. Both file
// loaders leave the memory as it was when they fail and cut what they load to whole words. The
// console read overwrites it before the outcome is known, so its status must be checked before the
// bytes are used. wordAt checks nothing: its four bytes must lie inside, which holds can tell.
bool CodeMemory::holds(std::uint32_t first, std::uint32_t length) const {
  const std::uint64_t from = std::uint64_t{first} - address;
  // The first test cannot be dropped: with first below address, from wraps to just under 2^64, and
  // adding length could bring it back to a small number that passes.
  return first >= address && from + length <= bytes.size();
}

std::uint32_t CodeMemory::wordAt(std::uint32_t at) const {
  return static_cast<std::uint32_t>(getLittleEndian(bytes.data() + (at - address), 4));
}

bool readImageFile(const char* what, const char* text, ImageFile& image, std::string& error) {
  image = {text, std::nullopt};
  // FILE@ADDRESS only when what follows the last '@' is a console address; else a file whose
  // name holds an '@'.
  const char* at = std::strrchr(text, '@');
  std::uint32_t address = 0;
  std::string ignored;
  // The reader's error is dropped, since a tail that is no address belongs to the name: old@home
  // stays whole, while old@home@80010000 gives the path old@home. An '@' at the very start leaves
  // no path before it, so that text is a name too.
  if (at == nullptr || at == text || !readConsoleAddress(what, at + 1, address, ignored)) {
    return true;
  }
  if (address % 4 != 0) {
    error = std::string(what) + ": the dump's address " + (at + 1) +
            " is not a multiple of 4, as the address of code is";
    return false;
  }
  image.path.assign(text, at);
  image.address = address;
  return true;
}

int loadImageFile(const char* command, const ImageFile& image, CodeMemory& memory) {
  std::string error;
  std::vector<std::uint8_t> bytes;
  if (!readInputFile(image.path.c_str(), kMemoryImageSize, bytes, error)) {
    message("%s: %s", command, error.c_str());
    return kExitNoInput;
  }
  const std::string name = inputName(image.path.c_str());
  if (!image.address) {
    if (bytes.size() != kMemoryImageSize) {
      message(
          "%s: %s holds %u bytes, not the 2097152 of an image of 80000000-801FFFFF; a dump of a "
          "range is named FILE@ADDRESS",
          command, name.c_str(), static_cast<unsigned>(bytes.size()));
      return kExitDataError;
    }
    memory.address = kConsoleMemoryBase;
  } else {
    // For 80010000 the room is 200000 - 10000 = 1F0000 hex, or 2031616 bytes. A shorter dump is
    // accepted, even an empty one.
    const std::size_t room = kMemoryImageSize - (*image.address - kConsoleMemoryBase);
    if (bytes.size() > room) {
      message("%s: %s holds more than the %u bytes from %08X to the end of memory at 801FFFFF",
              command, name.c_str(), static_cast<unsigned>(room),
              static_cast<unsigned>(*image.address));
      return kExitDataError;
    }
    memory.address = *image.address;
  }
  // Code is words: a last piece of one is no instruction.
  bytes.resize(bytes.size() / 4 * 4);
  memory.bytes = std::move(bytes);
  return kExitOk;
}

int loadSessionFirstScan(const char* command, const char* path, CodeMemory& memory) {
  std::optional<SearchSession> session;
  std::string error;
  switch (loadSearchSession(path, session, error)) {
    case SavedFileCheck::Ok:
      break;
    case SavedFileCheck::CannotOpen:
      message("%s: %s", command, error.c_str());
      return kExitNoInput;
    case SavedFileCheck::NotOurs:
      message("%s: %s is not a search session", command, path);
      return kExitDataError;
    case SavedFileCheck::OtherVersion:
    case SavedFileCheck::Damaged:
      message("%s: %s", command, error.c_str());
      return kExitDataError;
  }
  const std::uint32_t first = session->rangeOffset();
  const std::uint32_t end = first + session->rangeLength();
  if (const std::optional<std::uint32_t> gap = session->firstScanGap()) {
    message(
        "%s: the first scan in %s does not hold all of %08X-%08X: the file keeps only the "
        "blocks with candidates, and the one at %08X has none; read the console or give --image",
        command, path, static_cast<unsigned>(kConsoleMemoryBase + first),
        static_cast<unsigned>(kConsoleMemoryBase + end - 1),
        static_cast<unsigned>(kConsoleMemoryBase + *gap));
    return kExitDataError;
  }
  // Code is words: the range cut to the whole words inside it.
  const std::uint32_t from = (first + 3) & ~3u;
  // A range 1002 to 100B (end excluded) becomes 1004 to 1008. One of 1001 to 1003 holds no whole
  // word: from is 1004 but the end rounds down to 1000, and max makes the result empty instead of
  // reversed.
  const std::uint32_t to = std::max(from, end & ~3u);
  // The scan is indexed by the offset from 80000000, not from the start of the range.
  const std::uint8_t* scan = session->firstScan().data();
  memory.address = kConsoleMemoryBase + from;
  memory.bytes.assign(scan + from, scan + to);
  return kExitOk;
}

int readConsoleCode(const char* command, CommandContext& context, MemoryRange range,
                    CodeMemory& memory) {
  // Lives until after reportOutcome, so the line is still cleared before the failure messages.
  ProgressLine progress;
  memory.address = kConsoleMemoryBase + range.offset;
  memory.bytes.assign(range.length, 0);
  const ConsoleOutcome outcome = context.session->console.runHeld(
      progress, [&](HeldRun& run) { return readRange(run, range, memory.bytes); });
  return reportOutcome(command, outcome);
}
