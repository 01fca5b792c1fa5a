// Runs objdump over a file of words and reads its listing back.
#include "tests/code_analysis/objdump_oracle.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace code_analysis_test {

std::string objdumpProgram() {
  // The path is fixed when the build is configured, so it is looked up again here. A program that
  // has since gone gives the same empty answer as one never found, and a caller needs only one
  // test for both.
  const std::string program = ZEKUCODE_MIPS_OBJDUMP;
  if (program.empty() || !std::filesystem::exists(program)) return {};
  return program;
}

std::optional<std::vector<std::string>> objdumpTexts(const std::vector<std::uint32_t>& words,
                                                     std::uint32_t address,
                                                     const std::string& scratchFolder) {
  const std::string program = objdumpProgram();
  if (program.empty()) return std::nullopt;
  const std::string file = (std::filesystem::path(scratchFolder) / "words.bin").string();
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before objdump
    // opens it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::uint32_t word : words) {
      // Low byte first whatever the host's order, to match -EL: 0x27bdffe8 goes out as e8 ff bd
      // 27.
      const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                             static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
      out.write(bytes, 4);
    }
  }
  char vma[32];
  std::snprintf(vma, sizeof vma, "0x%08x", address);
  // -z: zero words are listed too, not folded into "...".
  const std::string command = "'" + program +
                              "' -D -z -b binary -m mips:3000 -EL --adjust-vma=" + vma + " '" +
                              file + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string listing;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, got);
  if (::pclose(pipe) != 0) return std::nullopt;

  // "80010000:\t27bdffe8 \taddiu\tsp,sp,-24"
  static const std::regex kLine("^ *([0-9a-f]+):\t([0-9a-f]{8}) \t(.*)$");
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    // Headings, blank lines and error text, which 2>&1 mixes into the listing, do not have this
    // shape and are passed over.
    if (!std::regex_match(line, match, kLine)) continue;
    const auto lineAddress = static_cast<std::uint32_t>(std::stoul(match[1].str(), nullptr, 16));
    // Text i must belong to word i. With two texts held, the next line must stand at address + 8,
    // so a line lost in the middle is noticed here.
    if (lineAddress != address + 4 * texts.size()) return std::nullopt;
    texts.push_back(match[3].str());
  }
  // Lines lost at the end leave no gap in the addresses, so only the count shows them.
  if (texts.size() != words.size()) return std::nullopt;
  return texts;
}

}  // namespace code_analysis_test
