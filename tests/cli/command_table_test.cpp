// The command table as every command file adds to it: names and options that getopt can tell
// apart, and every command and option in the --help texts made from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_options.h"

namespace {

TEST(CommandTable, NamesAndOptionsAreDistinctAndReachHelp) {
  const std::string usage = usageText();
  std::set<std::string> names;
  for (const CliCommand* command : cliCommands()) {
    SCOPED_TRACE(command->name);
    EXPECT_TRUE(names.insert(command->name).second) << "two commands of one name";
    EXPECT_EQ(findCliCommand(command->name), command);
    EXPECT_NE(usage.find(std::string("\n  ") + command->name), std::string::npos) << usage;
    EXPECT_NE(command->read, nullptr);

    // -v, -q and --help (-h) are every command's; a command's own option of the same letter or
    // name would never be seen.
    std::set<std::string> spellings;
    for (const OptionSpec& option : everyCommandOptionSpecs()) {
      if (option.shortName != '\0') spellings.insert(std::string("-") + option.shortName);
      if (option.longName != nullptr) spellings.insert(std::string("--") + option.longName);
    }
    const std::string help = commandHelpText(*command);
    for (const OptionSpec& option : command->options) {
      if (option.shortName != '\0') {
        EXPECT_TRUE(spellings.insert(std::string("-") + option.shortName).second)
            << "-" << option.shortName;
      }
      if (option.longName != nullptr) {
        EXPECT_TRUE(spellings.insert(std::string("--") + option.longName).second)
            << "--" << option.longName;
      }
      EXPECT_NE(option.description, nullptr);
      EXPECT_NE(help.find("  " + optionSyntax(option) + " "), std::string::npos) << help;
    }
  }
  EXPECT_EQ(findCliCommand("no-such-command"), nullptr);
}

}  // namespace
