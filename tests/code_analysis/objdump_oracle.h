// Debian's cross objdump as the reference reading of MIPS words: the words go to a file,
// objdump disassembles it at the words' address, and each line comes back as its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace code_analysis_test {

// The objdump program the build found, or empty when it is not installed.
std::string objdumpProgram();

// objdump's text for each word ("addiu\tsp,sp,-24"), the first at `address`; nothing when
// objdump could not be run or its output did not have one line per word.
std::optional<std::vector<std::string>> objdumpTexts(const std::vector<std::uint32_t>& words,
                                                     std::uint32_t address,
                                                     const std::string& scratchFolder);

}  // namespace code_analysis_test
