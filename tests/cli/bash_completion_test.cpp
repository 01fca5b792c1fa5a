// The installed bash completion script, run in bash, against the command table it is made
// from: every command, every option, the fixed operand words and option values, and files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "memory_tools/search_condition.h"

namespace {

using Words = std::set<std::string>;

// Wraps a word in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'. The result can be quoted once more, which
// completions() does when it nests a quoted word list inside a quoted script.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// What the script offers for the last word of `line` (the words after zekucode-cli), run in
// `folder` as the current folder.
Words completions(const std::vector<std::string>& line,
                  const std::filesystem::path& folder = std::filesystem::temp_directory_path()) {
  // Word 0 is the program itself, so line.size() is the index of the last word: {"search", ""}
  // gives COMP_CWORD 2.
  std::string words = "zekucode-cli";
  // Appended in two steps: GCC 12 at -O3 takes " " + quoted(word) for an overlapping copy.
  for (const std::string& word : line) {
    words += ' ';
    words += quoted(word);
  }
  // popen hands the text to sh, so bash is started by name, without start-up files that could
  // change the completion. The steps are joined with &&: if one fails, printf does not run and the
  // exit status checked below is not 0.
  const std::string command =
      "cd " + quoted(folder.string()) + " && bash --norc --noprofile -c " +
      quoted("source " + quoted(ZEKUCODE_BASH_COMPLETION) + " && COMP_WORDS=(" + words +
             ") && COMP_CWORD=" + std::to_string(line.size()) +
             " && _zekucode_cli && printf '%s\\n' \"${COMPREPLY[@]}\"");
  // A set, so the tests ignore the order of the offers and any repeats.
  Words offered;
  std::FILE* output = ::popen(command.c_str(), "r");
  if (output == nullptr) {
    ADD_FAILURE() << "cannot run bash";
    return offered;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
    std::string word = buffer;
    if (!word.empty() && word.back() == '\n') word.pop_back();
    // With an empty COMPREPLY printf still writes one newline. Dropping empty words turns that
    // into an empty set, which is what the rows expecting {} compare with.
    if (!word.empty()) offered.insert(word);
  }
  EXPECT_EQ(::pclose(output), 0) << command;
  return offered;
}

// An option may lack either spelling: '\0' stands for no short name and nullptr for no long one.
void addSpellings(Words& words, std::span<const OptionSpec> options) {
  for (const OptionSpec& option : options) {
    if (option.shortName != '\0') words.insert(std::string("-") + option.shortName);
    if (option.longName != nullptr) words.insert(std::string("--") + option.longName);
  }
}

TEST(BashCompletion, OffersEveryCommandAndOptionOfTheTable) {
  Words commands;
  for (const CliCommand* command : cliCommands()) commands.insert(command->name);
  // An empty last word asks for everything possible at that place. The sets must be equal, so a
  // command missing from the script fails as much as one the table does not have.
  EXPECT_EQ(completions({""}), commands);
  // The options before the command and their values are stepped over.
  EXPECT_EQ(completions({"--sim", "ram.bin", "-v", ""}), commands);
  Words searchOnly = {"search"};
  EXPECT_EQ(completions({"--port", "378", "sea"}), searchOnly);

  Words global;
  addSpellings(global, globalOptionSpecs());
  EXPECT_EQ(completions({"-"}), global);

  for (const CliCommand* command : cliCommands()) {
    SCOPED_TRACE(command->name);
    Words own;
    addSpellings(own, command->options);
    addSpellings(own, everyCommandOptionSpecs());
    // Once a command is given, "-" offers its own options and those every command takes, and
    // nothing else.
    EXPECT_EQ(completions({command->name, "-"}), own);
  }
}

TEST(BashCompletion, OffersTheFixedWordsOfOperandsAndOptionValues) {
  Words tests;
  for (std::string_view name : searchTestNames()) tests.emplace(name);
  // An empty table would turn the "search next" row below into a check that nothing is offered.
  ASSERT_FALSE(tests.empty());
  const Words sizes = {"8", "16", "32"};
  const struct {
    std::vector<std::string> line;
    Words offered;
  } rows[] = {
      {{"search", ""}, {"new", "next", "list", "undo"}},
      {{"search", "n"}, {"new", "next"}},
      {{"search", "next", ""}, tests},
      {{"--sim", "r", "search", "--session", "s", "next", "inc"}, {"inc", "inc-by"}},
      // --range takes two words.
      {{"search", "--range", "801F0000", "100", ""}, {"new", "next", "list", "undo"}},
      {{"search", "new", "--size", ""}, sizes},
      {{"peek", "801F0000", "--size", ""}, sizes},
      {{"poke", "--size", "1"}, {"16"}},
      {{"search", "next", "--vs", ""}, {"previous", "first"}},
      {{"xref", "801F0000", "--size", ""}, sizes},
      {{"xref", "801F0000", "--codes", ""}, {"nop"}},
      {{"xref", "--range", "80010000", "100", "--gp", ""}, {}},
      {{"--sim", "r", "--sim-fault", "s"}, {"silent", "stuck", "status-ff"}},
      {{"--sim-fault", "wr"}, {"write-sum", "write-drop"}},
      {{"set", "codes.cod", "--e"}, {"--every", "--exact"}},
      // A value that is a number or an address completes to nothing.
      {{"--port", ""}, {}},
      {{"set", "codes.cod", "--every", ""}, {}},
  };
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& word : row.line) line += "'" + word + "' ";
    SCOPED_TRACE(line);
    EXPECT_EQ(completions(row.line), row.offered);
  }
}

TEST(BashCompletion, OffersFileNamesForFiles) {
  // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/zekucode-completion-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  for (const char* name : {"codes.cod", "cheats.txt", "memory.bin"}) {
    std::ofstream(folder / name) << "";
  }
  // Both files starting with "c" are expected, also after set: names are not filtered by
  // extension.
  const Words cod = {"codes.cod", "cheats.txt"};
  EXPECT_EQ(completions({"set", "c"}, folder), cod);
  EXPECT_EQ(completions({"--sim", "m"}, folder), Words{"memory.bin"});
  EXPECT_EQ(completions({"set", "codes.cod", "--backup", "m"}, folder), Words{"memory.bin"});
  EXPECT_EQ(completions({"search", "next", "eq", "1", "--session", "c"}, folder), cod);
  EXPECT_EQ(completions({"xref", "801F0000", "--image", "m"}, folder), Words{"memory.bin"});
  EXPECT_EQ(completions({"patch", "80010000", "nop", "--image", "m"}, folder), Words{"memory.bin"});
  // The checks above are EXPECTs, which carry on after a failure, so the folder is still removed.
  std::filesystem::remove_all(folder);
}

}  // namespace
