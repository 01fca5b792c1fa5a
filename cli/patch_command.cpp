// patch ADDRESS nop|WORD: the code lines that put a word of code in place of the one at
// ADDRESS, read from the console or an image, under a name line: a code file for set.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "cheat_lists/cheat_name_line.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_memory.h"
#include "cli/standard_streams.h"
#include "code_analysis/mips_instruction.h"
#include "code_analysis/patch_code.h"
#include "common/app_state.h"
#include "memory_tools/console_values.h"
#include "memory_tools/value_text.h"

namespace {

// Turns an address and a replacement word into code text on standard output. readPatch checks the
// operands and chooses where the original word comes from: with --image the run needs no adapter
// session, otherwise four bytes are read from the console. runPatch then compares the original
// with the replacement and prints codes only when they differ.
enum PatchOptionId { kImage = 1 };

const OptionSpec kPatchOptions[] = {
    {"image", '\0', "FILE[@ADDRESS]", kImage, "the word from an image (2 MiB, or FILE@ADDRESS)"},
};

struct PatchArguments {
  std::uint32_t address = 0;
  // The operand nop leaves this default in place; a hex WORD overwrites it.
  std::uint32_t word = mips::kNopWord;
  // Shared, so that the path the run reads stays where reading.inputs points.
  std::shared_ptr<const ImageFile> image;
};

int runPatch(const PatchArguments& patch, CommandContext& context) {
  CodeMemory memory;
  // context.session is null when an image is given, so the console branch must stay unreachable
  // then. That branch takes an offset: 80012344 becomes 12344, with a length of 4.
  const int loaded = patch.image ? loadImageFile("patch", *patch.image, memory)
                                 : readConsoleCode("patch", context,
                                                   {patch.address - kConsoleMemoryBase, 4}, memory);
  if (loaded != kExitOk) return loaded;
  // All four bytes have to be inside. An image of 1000 hex bytes at 80010000 is reported as
  // 80010000-80010FFF, the last address included, so 80010FFC passes and 80011000 is refused.
  if (!memory.holds(patch.address, 4)) {
    message("patch: %08X is not in the image (%08X-%08X)", static_cast<unsigned>(patch.address),
            static_cast<unsigned>(memory.address),
            static_cast<unsigned>(memory.address + memory.bytes.size() - 1));
    return kExitUsage;
  }
  const std::uint32_t original = memory.wordAt(patch.address);
  // Decoding needs the address as well as the word, because MIPS branch and jump targets depend on
  // where the instruction sits.
  const mips::Instruction before = mips::decodeInstruction(original, patch.address);
  const mips::Instruction after = mips::decodeInstruction(patch.word, patch.address);
  // Success with nothing on standard output, so a redirected code file ends up empty in this case.
  if (original == patch.word) {
    note("patch: %08X already holds %08X (%s); no code is needed",
         static_cast<unsigned>(patch.address), static_cast<unsigned>(original),
         mips::formatInstruction(before).c_str());
    return kExitOk;
  }
  const mips::PatchCode code = mips::makePatchCode(patch.address, original, patch.word);
  std::printf("%s\r\n%s", cheatNameLine(code.label).c_str(), code.codeLines.c_str());
  // Flushed before the closing note, so a failed write ends as an I/O error and the change is not
  // announced.
  if (!flushStandardOutput("the patch code", "patch")) return kExitIoError;
  note("patch: %08X: %s -> %s", static_cast<unsigned>(patch.address),
       mips::formatInstruction(before).c_str(), mips::formatInstruction(after).c_str());
  return kExitOk;
}

bool readPatch(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("patch", arguments, 2, "needs ADDRESS and nop or WORD", error)) return false;
  PatchArguments patch;
  const auto& operands = arguments.operands;
  if (!readConsoleAddress("patch: ADDRESS", operands[0], patch.address, error)) return false;
  // 80012346 leaves 2 and is refused; 80012344 leaves 0 and passes.
  if (patch.address % 4 != 0) {
    error = std::string("patch: ADDRESS '") + operands[0] +
            "' is not a multiple of 4, as an instruction's address is";
    return false;
  }
  // The comparison is case-sensitive and comes first, so an exact nop never reaches the hex
  // reader.
  if (std::strcmp(operands[1], "nop") != 0 && !readHexWord(operands[1], patch.word)) {
    error = std::string("patch: '") + operands[1] + "' is not nop or a word in hex";
    return false;
  }
  // When --image is repeated the last one wins, but an earlier one that cannot be read still fails
  // the command.
  for (const ReadOption& option : arguments.options) {
    if (option.id != kImage) continue;
    ImageFile image;
    if (!readImageFile("patch: --image", option.value, image, error)) return false;
    patch.image = std::make_shared<const ImageFile>(image);
  }
  reading.usesAdapter = !patch.image;
  if (patch.image) reading.inputs.push_back({"the memory image", patch.image->path.c_str()});
  reading.run = [patch](CommandContext& context) { return runPatch(patch, context); };
  return true;
}

}  // namespace

// usesAdapter here only permits a session: main also requires reading.usesAdapter, which readPatch
// clears for an image.
extern const CliCommand kPatchCommand = {
    .name = "patch",
    .operands = "ADDRESS nop|WORD [--image FILE[@ADDRESS]]",
    .summary =
        "print the codes that put nop or WORD (hex) over\n"
        "the instruction at ADDRESS, while the original is there",
    .options = kPatchOptions,
    .usesAdapter = true,
    .read = readPatch,
};
