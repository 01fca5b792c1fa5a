// The getopt_long reading every command line goes through: option forms, operands, "--", "-",
// numbers that look like options, and the messages for what it refuses.
#include "cli/argument_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds short command lines to readArguments against a fixed table of five options and compares
// what comes back as text. readLine builds an argv, runs the reader and packs its verdict, message
// and stopping index into a Reading; summary turns the options and operands into one line with a
// bar between them. The ids listed here tie the table to that text, since summary uses them as
// indexes, so a new id needs a name at its own position there.
enum { kEvery, kVerbose, kName, kQuiet, kNameless };

const OptionSpec kSpecs[] = {
    {"every", '\0', "SECONDS", kEvery, "again every SECONDS"},
    {nullptr, 'v', nullptr, kVerbose, "more on stderr"},
    {"name", 'n', "NAME", kName, "a name"},
    {"quiet", '\0', nullptr, kQuiet, "less"},
    {"nameless", '\0', nullptr, kNameless, "no name"},
};

// "every=5 v v | a b": the options read, then the operands.
std::string summary(const ReadArguments& read) {
  // Indexed by option.id, so the order must be that of the enum: kName is 2 and gives "name".
  const char* names[] = {"every", "v", "name", "quiet", "nameless"};
  std::string text;
  for (const ReadOption& option : read.options) {
    text += names[option.id];
    // A null value means that none was given, while "--every=" gives an empty one; the first
    // prints as "v", the second as "every=".
    if (option.value != nullptr) text += std::string("=") + option.value;
    text += " ";
  }
  text += "|";
  for (const char* operand : read.operands) text += std::string(" ") + operand;
  return text;
}

struct Reading {
  bool ok = false;
  std::string read;
  std::string error;
  int stoppedAt = 0;
};

Reading readLine(std::vector<std::string> words, ReadRules rules = {}) {
  // getopt_long takes argv[0] for the program name and starts reading at index 1.
  words.insert(words.begin(), "cmd");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so the vector must not grow or be changed after
  // this loop.
  for (std::string& word : words) argv.push_back(word.data());
  // Ends argv with a null pointer as main receives it; the count passed below leaves it out.
  argv.push_back(nullptr);
  ReadArguments read;
  Reading result;
  result.ok = readArguments(static_cast<int>(words.size()), argv.data(), kSpecs, rules, read,
                            result.stoppedAt, result.error);
  // Made into text while words is still alive, because the values and operands are bare pointers
  // that may lead into it.
  result.read = summary(read);
  return result;
}

TEST(ArgumentReader, ReadsEveryFormOfOptionAndOperand) {
  const struct {
    std::vector<std::string> words;
    std::string read;
  } cases[] = {
      {{}, "|"},
      {{"file"}, "| file"},
      {{"--every", "5", "file"}, "every=5 | file"},
      {{"--every=5", "file"}, "every=5 | file"},
      {{"--every="}, "every= |"},
      {{"file", "--every", "5"}, "every=5 | file"},
      {{"a", "-v", "b", "-v", "c"}, "v v | a b c"},
      {{"-vv", "file"}, "v v | file"},
      {{"-vn", "x"}, "v name=x |"},
      {{"-nx"}, "name=x |"},
      {{"--name", "-v"}, "name=-v |"},
      {{"--every", "-1"}, "every=-1 |"},
      {{"-"}, "| -"},
      {{"-", "-v", "-"}, "v | - -"},
      {{"--", "-v", "--every"}, "| -v --every"},
      {{"a", "--", "--", "b"}, "| a -- b"},
      {{"801F0000", "-10", "out"}, "| 801F0000 -10 out"},
      {{"-5", "-v"}, "v | -5"},
      {{"--quiet", "--ev", "3"}, "quiet every=3 |"},
      // A whole name is never ambiguous, though it starts a longer one.
      {{"--name", "x", "--namel"}, "name=x nameless |"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += "'" + word + "' ";
    SCOPED_TRACE(line);
    const Reading reading = readLine(c.words);
    EXPECT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.read, c.read);
  }
}

TEST(ArgumentReader, RefusesWithAMessageNamingTheArgument) {
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--frob"}, "set: unknown option '--frob'"},
      {{"file", "--frob=1"}, "set: unknown option '--frob=1'"},
      {{"-x"}, "set: unknown option '-x'"},
      {{"-vx"}, "set: unknown option '-x'"},
      {{"--every"}, "set: option --every needs a value"},
      {{"file", "-n"}, "set: option --name needs a value"},
      {{"--quiet=yes"}, "set: option --quiet takes no value"},
      {{"--na", "x"}, "set: option '--na' is ambiguous; it could be --name, --nameless"},
      {{"--nam=x"}, "set: option '--nam' is ambiguous; it could be --name, --nameless"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The "set: " given in the rules opens the expected messages. A missing value is reported
    // under the long name even when the short one was typed: "-n" gives "--name".
    const Reading reading = readLine(c.words, {false, "set: "});
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, c.error);
  }
}

TEST(ArgumentReader, CanStopAtTheFirstOperandForTheOptionsBeforeACommand) {
  // The unknown --frob behind "set" would be refused if reading went on, so success here also
  // shows that the reader stopped.
  const Reading reading = readLine({"-v", "--every", "2", "set", "-v", "--frob"}, {true, ""});
  EXPECT_TRUE(reading.ok) << reading.error;
  EXPECT_EQ(reading.read, "v every=2 |");
  EXPECT_EQ(reading.stoppedAt, 4);  // "set", after "cmd" and three arguments
}

TEST(ArgumentReader, EachReadingStartsAfreshWhereTheOneBeforeStopped) {
  // The first stops inside a cluster; getopt would go on with its rest ("v", in a text that
  // is gone by now) unless the next reading starts over.
  const Reading stopped = readLine({"-vxv"});
  EXPECT_FALSE(stopped.ok);
  const Reading next = readLine({"-n", "y", "file"});
  EXPECT_TRUE(next.ok) << next.error;
  EXPECT_EQ(next.read, "name=y | file");
}

}  // namespace
