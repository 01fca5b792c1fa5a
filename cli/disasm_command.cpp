// disasm ADDRESS [COUNT] [--image FILE[@ADDRESS]] [--names FILE]: console code as a listing,
// read from the console or from a memory image, with the names of a watch list as comments.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_memory.h"
#include "cli/standard_streams.h"
#include "cli/watch_list_file.h"
#include "code_analysis/code_listing.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "memory_tools/console_values.h"

namespace {

// Lists console code in two stages. readDisasm checks the operands, loads the watch list and the
// image, and leaves a closure in reading.run; runDisasm later prints the listing, from the image's
// words if they are there, else after one read of the console. The DisasmArguments inside the
// closure is all that passes from the first stage to the second. Whether it holds code also
// decides if the adapter is needed.
enum DisasmOptionId { kImage, kNames };

const OptionSpec kDisasmOptions[] = {
    {"image", '\0', "FILE[@ADDRESS]", kImage,
     "read the code from a memory image (2 MiB from 80000000), or from a dump of a range that "
     "begins at ADDRESS, instead of the console"},
    {"names", '\0', "FILE", kNames, "name the addresses of a watch list's entries in comments"},
};

constexpr std::uint32_t kDefaultCount = 16;
constexpr std::uint32_t kWordBytes = 4;

struct DisasmArguments {
  std::uint32_t address = 0;
  std::uint32_t count = kDefaultCount;
  // Stays empty without --names.
  std::vector<mips::AddressName> names;
  // --image: the words, already read from the file.
  std::optional<std::vector<std::uint8_t>> code;
};

// The results of the single printf calls are not looked at; the flush at the end decides whether
// the listing counts as written.
bool printListing(const DisasmArguments& disasm, std::span<const std::uint8_t> code) {
  for (const std::string& line : mips::listCode(code, disasm.address, disasm.names)) {
    std::printf("%s\n", line.c_str());
  }
  return flushStandardOutput("the listing", "disasm");
}

int runDisasm(const DisasmArguments& disasm, CommandContext& context) {
  if (disasm.code) return printListing(disasm, *disasm.code) ? kExitOk : kExitIoError;
  CodeMemory memory;
  // Offsets count from 80000000: 80010000 with the default count gives offset 10000 hex and 64
  // bytes. The product cannot overflow, as readCount caps the count.
  const MemoryRange range{disasm.address - kConsoleMemoryBase, disasm.count * kWordBytes};
  const int status = readConsoleCode("disasm", context, range, memory);
  if (status != kExitOk) return status;
  return printListing(disasm, memory.bytes) ? kExitOk : kExitIoError;
}

// COUNT in decimal: 1 to the number of words in memory.
bool readCount(const char* text, std::uint32_t& count, std::string& error) {
  // 2097152 / 4 = 524288 words.
  constexpr std::uint32_t kMostWords = kMemoryImageSize / kWordBytes;
  std::uint32_t value = 0;
  if (!readStrictDecimal(text, value) || value == 0 || value > kMostWords) {
    error = std::string("disasm: COUNT '") + text + "' is not a number of instructions from 1 to " +
            std::to_string(kMostWords);
    return false;
  }
  count = value;
  return true;
}

// The listing's words from the image file; nullopt after a message, with the exit status.
std::optional<std::vector<std::uint8_t>> readImageCode(const ImageFile& image,
                                                       const DisasmArguments& disasm, int& status) {
  CodeMemory memory;
  status = loadImageFile("disasm", image, memory);
  if (status != kExitOk) return std::nullopt;
  const std::uint32_t length = disasm.count * kWordBytes;
  // A dump may be shorter than the listing asks for or begin after its address, so the whole
  // stretch must be inside before the pointer below is formed.
  if (!memory.holds(disasm.address, length)) {
    message("disasm: %s holds %08X-%08X, not all of %08X-%08X",
            inputName(image.path.c_str()).c_str(), static_cast<unsigned>(memory.address),
            static_cast<unsigned>(memory.address + memory.bytes.size() - 1),
            static_cast<unsigned>(disasm.address),
            static_cast<unsigned>(disasm.address + length - 1));
    status = kExitDataError;
    return std::nullopt;
  }
  // With a dump from 80010000 and ADDRESS 80010008 the copy starts at byte 8. It has to be a copy,
  // because memory ends with this function.
  const std::uint8_t* start = memory.bytes.data() + std::size_t{disasm.address - memory.address};
  return std::vector<std::uint8_t>(start, start + std::size_t{length});
}

std::vector<mips::AddressName> addressNames(const std::vector<WatchEntry>& entries) {
  std::vector<mips::AddressName> names;
  for (const WatchEntry& entry : entries) {
    // The entry's width goes along with its address, so the listing knows how many bytes the name
    // covers.
    names.push_back({entry.address, static_cast<std::uint32_t>(entry.type.bytes), entry.name});
  }
  return names;
}

// Returns false with error set for arguments that are wrong in themselves. A file that cannot be
// used has already had its message, so that case returns true with a run that only hands back the
// exit status.
bool readDisasm(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  const auto& operands = arguments.operands;
  if (operands.empty()) {
    return expectOperands("disasm", arguments, 1, "needs ADDRESS [COUNT]", error);
  }
  // One or two operands match their own number and pass; three or more are held against 2 and
  // refused.
  if (!expectOperands("disasm", arguments, std::min<std::size_t>(operands.size(), 2), "", error)) {
    return false;
  }
  DisasmArguments disasm;
  if (!readConsoleAddress("disasm: ADDRESS", operands[0], disasm.address, error)) return false;
  if (disasm.address % kWordBytes != 0) {
    error = std::string("disasm: ADDRESS '") + operands[0] +
            "' is not a multiple of 4: instructions are words";
    return false;
  }
  if (operands.size() == 2 && !readCount(operands[1], disasm.count, error)) return false;
  // The end is exclusive: 4 instructions from 801FFFF0 end at 80200000 and fit, 5 do not. The
  // default count is tested too, so 801FFFF0 without COUNT is refused.
  const std::uint64_t end = std::uint64_t{disasm.address} + disasm.count * kWordBytes;
  if (end > std::uint64_t{kConsoleMemoryBase} + kMemoryImageSize) {
    error = "disasm: " + std::to_string(disasm.count) + " instructions from " + operands[0] +
            " run past the end of memory at 801FFFFF";
    return false;
  }

  const char* imageText = nullptr;
  const char* namesPath = nullptr;
  for (const ReadOption& option : arguments.options) {
    // If an option is in the list twice, its last value counts.
    if (option.id == kImage) imageText = option.value;
    if (option.id == kNames) namesPath = option.value;
  }
  // The files are read before the adapter is opened: a bad one sends nothing to it.
  int status = kExitOk;
  bool failed = false;
  if (namesPath != nullptr) {
    const std::optional<std::vector<WatchEntry>> entries =
        loadWatchList("disasm", namesPath, status);
    failed = !entries;
    if (entries) disasm.names = addressNames(*entries);
  }
  // After a failed watch list the image is not read, so status keeps the first failure.
  if (!failed && imageText != nullptr) {
    ImageFile image;
    if (!readImageFile("disasm: --image", imageText, image, error)) return false;
    disasm.code = readImageCode(image, disasm, status);
    failed = !disasm.code;
  }
  if (failed) {
    // Overrides the command's usual need for the adapter, as nothing will be read from the
    // console.
    reading.usesAdapter = false;
    reading.run = [status](CommandContext&) { return status; };
    return true;
  }
  reading.usesAdapter = !disasm.code;
  // Captures by value, since disasm is a local that is gone by the time the closure runs; names
  // and image words are copied with it.
  reading.run = [disasm](CommandContext& context) { return runDisasm(disasm, context); };
  return true;
}

}  // namespace

extern const CliCommand kDisasmCommand = {
    .name = "disasm",
    .operands = "ADDRESS [COUNT] [--image FILE[@ADDRESS]] [--names FILE]",
    .summary =
        "list COUNT instructions (decimal, default 16) from ADDRESS:\n"
        "address, word, instruction; the delay slot and the\n"
        "watch list's names of the addresses reached as comments",
    .options = kDisasmOptions,
    .usesAdapter = true,
    .read = readDisasm,
};
