// Fuzz target: arbitrary bytes as a cheat list of each format and told from its content, and as
// a code file to export. Beyond the sanitizers it checks what import promises: the code file
// it writes, when it fits the code field, lints clean and parses into exactly the codes of the
// cheats that are on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cheat_lists/cheat_list_import.h"
#include "tests/cheat_lists/code_file_checks.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkImport(std::string_view bytes, std::optional<CheatListFormat> from) {
  const ImportedList imported = importCheatList(bytes, from, EnableChoice::All);
  if (!imported.isCheatList) return;
  const std::string& file = imported.file.bytes;
  if (imported.file.firstCheatPastLimit || file.size() >= kCodeTextSize) return;
  const ParsedCodeFile parsed = parseCodeFile(file);
  require(parsed.lintFindings.empty());
  require(parsed.records == recordsOfCheatsThatAreOn(imported.list));
  require(parsed.records.size() == imported.file.records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkImport(bytes, std::nullopt);
  for (const CheatListFormat format : {CheatListFormat::RetroArch, CheatListFormat::DuckStation,
                                       CheatListFormat::Epsxe, CheatListFormat::Pcsx}) {
    checkImport(bytes, format);
    const ExportedList exported = exportCodeFile(bytes, "fuzz", format);
    checkImport(exported.text, format);
  }
  return 0;
}
