// xref ADDRESS: the loads and stores of console code that touch a value ("who writes
// this?"), and the places that form an address just below it, from one read of memory or an
// image; with --codes nop, a patch code per hit instead.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cheat_lists/cheat_name_line.h"
#include "cli/access_arguments.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_memory.h"
#include "cli/standard_streams.h"
#include "code_analysis/code_references.h"
#include "code_analysis/patch_code.h"
#include "code_analysis/reference_lines.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "memory_tools/console_values.h"
#include "memory_tools/value_text.h"

namespace {

// Searches code for what touches a value and prints either the lines around each hit or a nop
// patch for it. readXref turns the options into an XrefArguments and makes sure that at most one
// file source is named. runXref loads the code from an image, a session or the console, settles gp
// over all that was loaded, and only then cuts a file's bytes down to the range. The hits are
// filtered by kind while printing, and the closing note with count and gp comes after the output
// has been flushed.
enum XrefOptionId {
  // Takes the shared id so that readAccessAddress can find --size among the options itself;
  // readXref has no case for it. The ids after it count up from there.
  kSize = kAccessSizeOptionId,
  kWrites,
  kReads,
  kImage,
  kSession,
  kRange,
  kGp,
  kCodes
};

const OptionSpec kXrefOptions[] = {
    {"size", '\0', "8|16|32", kSize, "the value's size in bits (default 8)"},
    {"writes", '\0', nullptr, kWrites, "only the stores (and the bases)"},
    {"reads", '\0', nullptr, kReads, "only the loads (and the bases)"},
    {"image", '\0', "FILE[@ADDRESS]", kImage, "an image, not the console (2 MiB, or FILE@ADDRESS)"},
    {"session", '\0', "FILE", kSession, "a search session's first scan, not the console"},
    {"range", '\0', "ADDRESS LENGTH", kRange, "scan only there (hex; default all of memory)"},
    {"gp", '\0', "VALUE", kGp, "gp in hex (default: the value the code sets most)"},
    {"codes", '\0', "nop", kCodes, "a code file that puts nop over each load and store"},
};

struct XrefArguments {
  mips::ValueSpan value;
  // Both kinds are wanted by default, and --writes or --reads works by clearing the other flag.
  bool writes = true;
  bool reads = true;
  // Shared, so that the path the run reads stays where reading.inputs points.
  std::shared_ptr<const ImageFile> image;
  const char* session = nullptr;  // a search session's first scan instead
  MemoryRange range{0, static_cast<std::uint32_t>(kMemoryImageSize)};
  // Kept apart from range, because the default of all memory looks the same as a range given in
  // full, and an image that holds less must not be refused for the default.
  bool rangeGiven = false;
  // Empty means that gp is to be found in the code.
  std::optional<std::uint32_t> gp;
  bool nopCodes = false;
};

// The instructions before the hit, indented, then "> " and the hit's line.
void printReference(const mips::CodeImage& code, const mips::CodeReference& reference,
                    const mips::ValueSpan& value) {
  const mips::ReferenceLines lines = mips::describeReference(code, reference, value);
  for (const std::string& line : lines.context) std::printf("  %s\n", line.c_str());
  std::printf("> %s\n\n", lines.line.c_str());
}

// The label line gets its CR LF here, while codeLines is printed as it is and has to bring its own
// line ends.
void printNopCode(const mips::CodeReference& reference) {
  const mips::PatchCode patch =
      mips::makePatchCode(reference.address, reference.word, mips::kNopWord);
  std::printf("%s\r\n%s", cheatNameLine(patch.label).c_str(), patch.codeLines.c_str());
}

int runXref(const XrefArguments& xref, CommandContext& context) {
  CodeMemory memory;
  // Only the console read is limited to the range at this point; the two file loaders are not told
  // of it, which is why files are cut further down.
  const int loaded = xref.image     ? loadImageFile("xref", *xref.image, memory)
                     : xref.session ? loadSessionFirstScan("xref", xref.session, memory)
                                    : readConsoleCode("xref", context, xref.range, memory);
  if (loaded != kExitOk) return loaded;
  // gp is looked for in all the code there is: an image's start-up may lie outside the range.
  const bool fromFile = xref.image || xref.session;
  // A gp from the command line wins, and the code is then not searched for one.
  std::optional<std::uint32_t> gp = xref.gp;
  std::string gpNote;
  char text[96];
  if (gp) {
    std::snprintf(text, sizeof text, "gp %08X (given)", static_cast<unsigned>(*gp));
    gpNote = text;
  } else if (const auto found = mips::findGpSetting({memory.bytes, memory.address})) {
    gp = found->value;
    std::snprintf(text, sizeof text, "gp %08X (set %u time%s by the code)",
                  static_cast<unsigned>(found->value), found->timesSet, plural(found->timesSet));
    gpNote = text;
  } else {
    gpNote = "no gp: the code sets none, so gp-relative accesses are not found (--gp VALUE)";
  }
  if (fromFile) {
    // The range, given or the whole file, cut to what the file holds.
    std::uint32_t first = kConsoleMemoryBase + xref.range.offset;
    std::uint32_t length = xref.range.length;
    // Without --range the whole file is searched, wherever it lies. An image of 8000 (hex) bytes
    // at 80010000 gives first 80010000 and length 8000.
    if (!xref.rangeGiven) {
      first = memory.address;
      length = static_cast<std::uint32_t>(memory.bytes.size());
    }
    // Must come before the pointer arithmetic below: with a first below memory.address the
    // unsigned difference would wrap and point far outside the bytes.
    if (!memory.holds(first, length)) {
      message("xref: the range %08X-%08X is not all in the %s (%08X-%08X)",
              static_cast<unsigned>(first), static_cast<unsigned>(first + length - 1),
              xref.image ? "image" : "first scan", static_cast<unsigned>(memory.address),
              static_cast<unsigned>(memory.address + memory.bytes.size() - 1));
      return kExitUsage;
    }
    const std::uint8_t* from = memory.bytes.data() + std::size_t{first - memory.address};
    // The copy is complete before the assignment replaces the old bytes, which from still points
    // into. For a range at 80012000 in an image at 80010000 the copy starts 2000 (hex) bytes in.
    memory.bytes = std::vector<std::uint8_t>(from, from + std::size_t{length});
    memory.address = first;
  }
  // Made only after the cut, so that the bytes and the address match what is left to search.
  const mips::CodeImage code{memory.bytes, memory.address};

  unsigned shown = 0;
  for (const mips::CodeReference& reference : mips::findCodeReferences(code, xref.value, gp)) {
    // A base only forms an address and neither loads nor stores, so it passes both filters below.
    // With --codes it is skipped, as there is no access to put a nop over.
    const bool base = reference.kind == mips::ReferenceKind::Base;
    if (reference.kind == mips::ReferenceKind::Read && !xref.reads) continue;
    if (reference.kind == mips::ReferenceKind::Write && !xref.writes) continue;
    if (xref.nopCodes) {
      if (base) continue;
      printNopCode(reference);
    } else {
      printReference(code, reference, xref.value);
    }
    ++shown;
  }
  // The flush comes before the note, so that no count is reported for references that could not be
  // written.
  if (!flushStandardOutput("the references", "xref")) return kExitIoError;
  note("xref: %u %s to %08X (%u-bit) in %08X-%08X; %s", shown,
       xref.nopCodes ? (shown == 1 ? "code" : "codes") : (shown == 1 ? "reference" : "references"),
       static_cast<unsigned>(xref.value.address), static_cast<unsigned>(xref.value.bytes * 8),
       static_cast<unsigned>(memory.address),
       static_cast<unsigned>(memory.address + memory.bytes.size() - 1), gpNote.c_str());
  return kExitOk;
}

bool readXref(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  XrefArguments xref;
  // An option carries a single value, so "xref 801F1234 --range 80010000 8000" arrives as the
  // option value 80010000 and the operands 801F1234 and 8000. The operands are taken by position,
  // so ADDRESS has to precede LENGTH.
  const char* rangeAddress = nullptr;  // its LENGTH is the operand after ADDRESS
  for (const ReadOption& option : arguments.options) {
    switch (option.id) {
      case kWrites:
        xref.reads = false;
        break;
      case kReads:
        xref.writes = false;
        break;
      case kImage: {
        ImageFile image;
        if (!readImageFile("xref: --image", option.value, image, error)) return false;
        xref.image = std::make_shared<const ImageFile>(image);
        break;
      }
      case kSession:
        if (isStandardStream(option.value)) {
          error = "xref: --session: a search session is read from its file, not from '-'";
          return false;
        }
        xref.session = option.value;
        break;
      case kRange:
        rangeAddress = option.value;
        break;
      case kGp: {
        std::uint32_t gp = 0;
        if (!readHexWord(option.value, gp)) {
          error = std::string("xref: --gp '") + option.value + "' is not a hex value";
          return false;
        }
        xref.gp = gp;
        break;
      }
      case kCodes:
        if (std::strcmp(option.value, "nop") != 0) {
          error = std::string("xref: --codes '") + option.value + "' is not nop";
          return false;
        }
        xref.nopCodes = true;
        break;
      default:
        break;
    }
  }
  // Each of the two options clears the other's flag, so both flags are down only when both options
  // were given.
  if (!xref.reads && !xref.writes) {
    error = "xref: --writes and --reads exclude each other";
    return false;
  }
  if (!expectOperands(
          "xref", arguments, rangeAddress != nullptr ? 2 : 1,
          rangeAddress != nullptr ? "--range needs ADDRESS and LENGTH" : "needs ADDRESS", error)) {
    return false;
  }
  // Stays at 8 unless --size says otherwise. The division below turns bits into bytes, so 16
  // becomes 2.
  unsigned bits = 8;
  if (!readAccessAddress("xref", arguments, arguments.operands[0], bits, xref.value.address,
                         error)) {
    return false;
  }
  xref.value.bytes = bits / 8;
  if (rangeAddress != nullptr) {
    MemoryRange range{};
    if (!readConsoleRange("xref: --range", rangeAddress, arguments.operands[1], range, error)) {
      return false;
    }
    // Code is whole words: the range grows to the words it touches.
    const std::uint32_t end = (range.offset + range.length + 3) & ~3u;
    // The end has to be worked out before the offset is rounded down. Offset 10003 (hex) with
    // length 2 gives the end 10008, then offset 10000 and length 8, two whole words. Rounding the
    // offset first would give the end 10004 and lose the second word.
    range.offset &= ~3u;
    range.length = end - range.offset;
    xref.range = range;
    xref.rangeGiven = true;
  }
  if (xref.image && xref.session) {
    error = "xref: --image and --session exclude each other";
    return false;
  }
  // Overrides the command's general usesAdapter, since a search in a file needs no console.
  reading.usesAdapter = !xref.image && !xref.session;
  if (xref.image) reading.inputs.push_back({"the memory image", xref.image->path.c_str()});
  if (xref.session) reading.inputs.push_back({"the search session", xref.session});
  // The copy in the closure shares the ImageFile, which keeps the path listed in reading.inputs
  // alive after this function returns.
  reading.run = [xref](CommandContext& context) { return runXref(xref, context); };
  return true;
}

}  // namespace

extern const CliCommand kXrefCommand = {
    .name = "xref",
    .operands = "ADDRESS [--size 8|16|32] [--writes|--reads] [--image FILE] ...",
    .summary =
        "the loads and stores of the code that touch the\n"
        "value at ADDRESS, and the bases of what may hold it",
    .options = kXrefOptions,
    .usesAdapter = true,
    .read = readXref,
};
