// The code view's listing and the xref run.
#include "web/parts/code_part.h"

#include <nlohmann/json.hpp>
#include <span>

#include "code_analysis/code_listing.h"
#include "code_analysis/code_references.h"
#include "code_analysis/mips_instruction.h"
#include "code_analysis/patch_code.h"
#include "code_analysis/reference_lines.h"
#include "common/app_state.h"
#include "common/little_endian.h"
#include "console_access/memory_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/search_session_file.h"
#include "memory_tools/value_text.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

namespace {

// A listing of at most 64 KiB (16384 lines), as much as the hex view shows.
constexpr std::uint32_t kLongestListing = 0x10000;

std::string hex8(std::uint32_t value) {
  return hexDigits(value, 8);
}

// The query's field, or a 400's message.
bool queryField(const ApiRequest& request, const char* name, std::string& text,
                std::string& error) {
  const auto found = request.query.find(name);
  // Only a missing field is refused here; one given without a value goes on to the reader that
  // parses it.
  if (found == request.query.end()) {
    error = std::string("memory code: ") + name + ": missing (?" + name + "=HEX)";
    return false;
  }
  text = found->second;
  return true;
}

// The listing's lines as disasm prints them, with what the page links and marks: the target of
// a branch or jump, and the delay slot after one.
json listingLines(std::span<const std::uint8_t> code, std::uint32_t address) {
  // One text comes back per word, and their number drives the loop. The caller passes whole words
  // from an address that is a multiple of 4, so each 4-byte read below stays inside the span.
  const std::vector<std::string> texts = mips::listCode(code, address, {});
  json lines = json::array();
  bool delaySlot = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(4 * i);
    const auto word = static_cast<std::uint32_t>(getLittleEndian(code.data() + 4 * i, 4));
    const mips::Instruction instruction = mips::decodeInstruction(word, at);
    json line = {{"address", hex8(at)}, {"word", hex8(word)}, {"text", texts[i]}};
    if (instruction.kind == mips::InstructionKind::Branch ||
        instruction.kind == mips::InstructionKind::Jump) {
      line["target"] = hex8(instruction.target);
    }
    // The flag still tells of the instruction before this one, so it must be used before the next
    // line sets it for the word that follows.
    if (delaySlot) line["delaySlot"] = true;
    delaySlot = instruction.hasDelaySlot;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The first scan of the session file when it holds all of memory; nothing when there is no
// such session (no file, a session of a range, a first scan the file keeps in part).
std::optional<std::vector<std::uint8_t>> sessionFirstScan(const std::string& path) {
  std::optional<SearchSession> session;
  std::string error;
  // Any result but Ok counts as having no session. The error text is dropped, because the caller
  // has other sources to turn to.
  if (loadSearchSession(path, session, error) != SavedFileCheck::Ok) return std::nullopt;
  // The search for references treats the bytes as an image from the start of console memory. A
  // scan of a smaller range would put instructions at the wrong addresses or leave some out, and
  // one with a gap is not complete.
  if (session->rangeOffset() != 0 || session->rangeLength() != kMemoryImageSize ||
      session->firstScanGap()) {
    return std::nullopt;
  }
  return session->firstScan();
}

// Describes one hit for the page. The fields up to "line" are sent for each kind of reference;
// "delaySlot" appears only when it is true, and "bytes" and "nop" only for kinds other than Base.
json referenceJson(const mips::CodeImage& code, const mips::CodeReference& reference,
                   const mips::ValueSpan& value) {
  const mips::ReferenceLines lines = mips::describeReference(code, reference, value);
  json hit = {{"address", hex8(reference.address)},
              {"word", hex8(reference.word)},
              {"kind", mips::referenceKindName(reference.kind)},
              {"effectiveAddress", hex8(reference.effectiveAddress)},
              {"instruction",
               mips::formatInstruction(mips::decodeInstruction(reference.word, reference.address))},
              {"context", lines.context},
              {"line", lines.line}};
  if (lines.inDelaySlot) hit["delaySlot"] = true;
  if (reference.kind == mips::ReferenceKind::Base) return hit;
  hit["bytes"] = reference.accessBytes;
  // The code offered with a hit replaces the instruction's word with a nop; the original word is
  // passed along with it.
  const mips::PatchCode patch =
      mips::makePatchCode(reference.address, reference.word, mips::kNopWord);
  json codeLines = json::array();
  std::size_t from = 0;
  // Cuts the text at each CR LF and steps over both characters. "A\r\nB\r\n" gives A from 0 to 1,
  // then B from 3 to 4, and the search from 6 finds nothing, so no empty line is added at the end.
  for (std::size_t end; (end = patch.codeLines.find("\r\n", from)) != std::string::npos;
       from = end + 2) {
    codeLines.push_back(patch.codeLines.substr(from, end - from));
  }
  hit["nop"] = {{"name", patch.label}, {"lines", codeLines}};
  return hit;
}

}  // namespace

void CodePart::addRoutes(RouteTable& routes) {
  routes.add("GET", "memory/code", [this](const ApiRequest& request) { return listing(request); });
  routes.add("POST", "memory/xref", [this](const ApiRequest& request) { return xref(request); });
}

// Answers from bytes that were read earlier and never starts a read itself. The address and length
// are checked in full before the kept reads are searched, so a 404 means the request was sound but
// no kept read covers the range.
HttpReply CodePart::listing(const ApiRequest& request) {
  std::string address;
  std::string length;
  std::string error;
  MemoryRange range{};
  if (!queryField(request, "address", address, error) ||
      !queryField(request, "length", length, error) ||
      !readConsoleRange("memory code", address.c_str(), length.c_str(), range, error)) {
    return badRequest(error);
  }
  const std::uint32_t first = kConsoleMemoryBase + range.offset;
  // Instructions are decoded as 4-byte words, so a start between two words would show words made
  // from halves of neighbours.
  if (first % 4 != 0) {
    return badRequest("memory code: ADDRESS '" + address +
                      "' is not a multiple of 4, as the address of code is");
  }
  if (range.length > kLongestListing) {
    return badRequest("memory code: LENGTH: at most 10000 (64 KiB) at a time");
  }
  const std::optional<ReadBytes> read = reads_->holding(first, range.length);
  if (!read) {
    return apiError(404, "memory code: no read holds " + hex8(first) + "-" +
                             hex8(first + range.length - 1) + "; read it first");
  }
  // The kept read may begin below the asked address, so the difference is the index of the first
  // byte. The length is rounded down to whole words: 10 bytes give 8, which is two lines. "length"
  // in the reply is still the length asked for. The read stays in scope until the lines are made,
  // as the span only points into its bytes.
  const std::span<const std::uint8_t> code(read->bytes->data() + (first - read->address),
                                           range.length / 4 * 4);
  return jsonReply({{"address", hex8(first)},
                    {"length", hexDigits(range.length, 1)},
                    {"source", read->source},
                    {"lines", listingLines(code, first)}});
}

HttpReply CodePart::xref(const ApiRequest& request) {
  json body;
  std::string error;
  std::string address;
  std::optional<std::string> size;
  XrefRequest xref;
  // The checks stop at the first failure, and their order counts: the size must be read before the
  // address, because readValueAddress is given xref.bits. Without a "size" field, bits keeps the
  // value XrefRequest starts with.
  if (!parseJsonObject(request.body(), body, error) ||
      !readTextField(body, "address", address, error) ||
      !readOptionalValueField(body, "size", size, error) ||
      !readBoolField(body, "read", false, xref.readAgain, error) ||
      (size && !readAccessSize("xref: SIZE", size->c_str(), xref.bits, error)) ||
      !readValueAddress("xref: ADDRESS", address.c_str(), xref.bits, xref.address, error)) {
    return badRequest(error);
  }
  const std::uint64_t id = context_.runs.submit(
      "memory-xref",
      [setting = context_.runSetting(), path = context_.setting.sessionPath, reads = reads_,
       xref](RunControl& control) { return runXref(setting, path, *reads, xref, control); });
  return runAccepted(context_.runs, id);
}

// Finds the instructions that refer to a value, in the first image of memory it can get: the saved
// session's first scan, then the last full read, then a new read from the console. "source" in the
// result tells which one it was. Only the last needs the port, so a lookup with a kept image works
// without the console.
RunOutcome runXref(const ConsoleRunSetting& setting, const std::string& sessionPath,
                   LastReads& reads, const XrefRequest& request, RunControl& control) {
  std::shared_ptr<const std::vector<std::uint8_t>> memory;
  const char* source = "search-session";
  // "read": true asks for memory as it is now, past every copy kept of it.
  auto scan = request.readAgain ? std::nullopt : sessionFirstScan(sessionPath);
  if (scan) {
    memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(*scan));
  } else if (auto kept = reads.fullRead(); kept && !request.readAgain) {
    memory = kept->bytes;
    source = "full-read";
  } else {
    std::vector<std::uint8_t> bytes(kMemoryImageSize);
    RunEvents events(control);
    const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
      return readRange(run, {0, static_cast<std::uint32_t>(kMemoryImageSize)}, bytes);
    });
    // A read that failed or was stopped ends here, before anything is kept, so a partly filled
    // buffer never becomes a source for later lookups.
    if (!outcome.ok()) return notDone("xref", outcome);
    // Must come before the move below, which leaves bytes empty.
    reads.keep(kConsoleMemoryBase, bytes);
    memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    source = "read";
  }
  // The three sources all start at the base of console memory, so one base address fits whichever
  // was used.
  const mips::CodeImage code{*memory, kConsoleMemoryBase};
  // The request holds the size in bits and the span takes bytes: 16 becomes 2.
  const mips::ValueSpan value{request.address, request.bits / 8};
  // The gp value is looked for before the references because the search takes it as an input. When
  // none is found the search still runs without it, and the result has "gp" as null.
  const std::optional<mips::GpSetting> gp = mips::findGpSetting(code);
  json references = json::array();
  for (const mips::CodeReference& reference :
       mips::findCodeReferences(code, value, gp ? std::optional(gp->value) : std::nullopt)) {
    references.push_back(referenceJson(code, reference, value));
  }
  json gpJson = nullptr;
  if (gp) gpJson = {{"value", hex8(gp->value)}, {"timesSet", gp->timesSet}};
  return doneRun({{"address", hex8(request.address)},
                  {"size", std::to_string(request.bits)},
                  {"source", source},
                  {"gp", gpJson},
                  {"references", references}});
}
