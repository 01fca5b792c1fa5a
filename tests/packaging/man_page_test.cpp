// The manual pages against the programs' --help: the same options, commands and environment
// variables on both sides, so a command or option added to one and not the other fails here.
// Also: the window programs answer --help and --version on stdout with no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"

extern char** environ;

namespace {

using Names = std::set<std::string>;

struct ProgramRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

std::string readAll(int fd) {
  std::string text;
  char chunk[512];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  return text;
}

// Runs the program with the arguments and without DISPLAY, as on a machine with no X server.
ProgramRun runWithoutDisplay(const std::string& program, std::vector<std::string> arguments) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) {
      env.push_back(*e);
    }
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string programCopy = program;
  std::vector<char*> argv = {programCopy.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProgramRun run;
  if (spawned == 0) {
    // The texts are small: both fit a pipe, so reading one after the other cannot block.
    run.out = readAll(outPipe[0]);
    run.err = readAll(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return run;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Options as a usage text writes them: "-v" or "--sim-fault", after a blank or a bracket.
void addOptions(const std::string& text, Names& options) {
  static const std::regex option(R"((^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
}

void addVariables(const std::string& text, Names& variables) {
  static const std::regex variable(R"(ZEKUCODE_[A-Z_]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), variable);
       it != std::sregex_iterator(); ++it) {
    variables.insert((*it)[0]);
  }
}

struct Listed {
  Names options;
  Names commands;
  Names variables;
};

// From --help: every option and variable it names; the commands are the first words of the
// indented lines under "commands:".
Listed fromHelp(const std::string& help) {
  Listed listed;
  addOptions(help, listed.options);
  addVariables(help, listed.variables);
  std::istringstream lines(help);
  bool inCommands = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:") {
      inCommands = true;
    } else if (line.empty() || line[0] != ' ') {
      inCommands = false;
    } else if (inCommands) {
      std::smatch word;
      if (std::regex_search(line, word, std::regex(R"(^  ([a-z][a-z0-9-]*)(\s|$))")) &&
          line.find_first_not_of(' ') == 2) {
        listed.commands.insert(word[1]);
      }
    }
  }
  return listed;
}

// A roff line as the reader sees it: no macro name, no font changes, "\-" as "-".
std::string plainRoff(std::string line) {
  line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+\s*)"), "");
  line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
  line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
  line = std::regex_replace(line, std::regex("\""), "");
  return line;
}

// From the page: the item headers (the line after each .TP) of OPTIONS and COMMANDS give the
// options and, in COMMANDS, the command names; those of ENVIRONMENT the variables.
Listed fromManPage(const std::string& page) {
  Listed listed;
  std::istringstream lines(page);
  std::string section;
  bool header = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      section = plainRoff(line);
      header = false;
      continue;
    }
    if (line == ".TP") {
      header = true;
      continue;
    }
    if (!header) continue;
    header = false;
    const std::string item = plainRoff(line);
    if (section == "OPTIONS" || section == "COMMANDS") addOptions(item, listed.options);
    if (section == "COMMANDS") listed.commands.insert(item.substr(0, item.find(' ')));
    if (section == "ENVIRONMENT") addVariables(item, listed.variables);
  }
  return listed;
}

std::string joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

void expectSameLists(const Listed& help, const Listed& page) {
  EXPECT_EQ(joined(help.options), joined(page.options)) << "options: --help, then the page";
  EXPECT_EQ(joined(help.commands), joined(page.commands)) << "commands: --help, then the page";
  EXPECT_EQ(joined(help.variables), joined(page.variables)) << "variables: --help, then page";
}

TEST(ManPages, TheCommandLineToolsPageListsWhatItsHelpLists) {
  const ProgramRun help = runWithoutDisplay(ZEKUCODE_CLI_PROGRAM, {"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  Listed fromTheHelp = fromHelp(help.out);
  // A command's own options are in its own --help.
  for (const std::string& command : fromTheHelp.commands) {
    const ProgramRun commandHelp = runWithoutDisplay(ZEKUCODE_CLI_PROGRAM, {command, "--help"});
    ASSERT_EQ(commandHelp.exitStatus, 0) << command;
    addOptions(commandHelp.out, fromTheHelp.options);
  }
  // The reading of the help must see the commands at all, or the comparison proves nothing.
  ASSERT_TRUE(fromTheHelp.commands.count("set")) << help.out;
  ASSERT_TRUE(fromTheHelp.options.count("--sim")) << help.out;
  expectSameLists(fromTheHelp, fromManPage(readFile(ZEKUCODE_MAN_DIR "/zekucode-cli.1.in")));
}

TEST(ManPages, TheWindowProgramsPageListsWhatBothHelpsList) {
  Listed both;
  for (const char* program : {ZEKUCODE_PORT_PROGRAM, ZEKUCODE_SIM_PROGRAM}) {
    const ProgramRun help = runWithoutDisplay(program, {"--help"});
    ASSERT_EQ(help.exitStatus, 0) << program;
    const Listed listed = fromHelp(help.out);
    both.options.insert(listed.options.begin(), listed.options.end());
    both.variables.insert(listed.variables.begin(), listed.variables.end());
  }
  ASSERT_TRUE(both.variables.count("ZEKUCODE_SIM_RAM"));
  expectSameLists(both, fromManPage(readFile(ZEKUCODE_MAN_DIR "/zekucode.1.in")));
}

// A page as the reader sees it: each line's text, a line of alternating fonts (.BR, .IR)
// without the blanks between its pieces.
std::string renderedRoff(const std::string& page) {
  std::istringstream lines(page);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    const bool alternating = std::regex_search(line, std::regex(R"(^\.(BR|RB|IR|RI|BI|IB) )"));
    line = plainRoff(line);
    if (alternating) line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    text += line + "\n";
  }
  return text;
}

// Every fault the virtual adapter takes, in the form its table gives it, is in each list of
// them: both --help texts, both manual pages and the README.
TEST(ManPages, EveryListOfFaultNamesHasEveryFaultOfTheTable) {
  const std::vector<std::string> forms = simFaultForms();
  ASSERT_GE(forms.size(), 9u);
  const ProgramRun cliHelp = runWithoutDisplay(ZEKUCODE_CLI_PROGRAM, {"--help"});
  const ProgramRun simHelp = runWithoutDisplay(ZEKUCODE_SIM_PROGRAM, {"--help"});
  const struct {
    const char* what;
    std::string text;
  } lists[] = {
      {"zekucode-cli --help", cliHelp.out},
      {"zekucode-sim --help", simHelp.out},
      {"zekucode-cli.1", renderedRoff(readFile(ZEKUCODE_MAN_DIR "/zekucode-cli.1.in"))},
      {"zekucode.1", renderedRoff(readFile(ZEKUCODE_MAN_DIR "/zekucode.1.in"))},
      {"README.md", readFile(ZEKUCODE_README)},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    for (const std::string& form : forms) {
      EXPECT_NE(list.text.find(form), std::string::npos) << form << " missing in\n" << list.text;
    }
  }
}

// The readings themselves, on texts where the answer is known.
TEST(ManPages, ReadingHelpAndRoff) {
  const Listed help = fromHelp(
      "usage: tool [--port HEX] [-v] COMMAND\n"
      "\n"
      "commands:\n"
      "  parse FILE        the records\n"
      "                    continued, with --every in it\n"
      "  --help, --version\n"
      "\n"
      "  ZEKUCODE_SIM_RAM  memory file; 80000000-801FFFFF, zekucode-cli, -1 to -5\n");
  EXPECT_EQ(joined(help.options), "--every --help --port --version -v ");
  EXPECT_EQ(joined(help.commands), "parse ");
  EXPECT_EQ(joined(help.variables), "ZEKUCODE_SIM_RAM ");

  const Listed page = fromManPage(
      ".SH COMMANDS\n.TP\n.BI set \" FILE \" \"\\fR[\\fB\\-\\-every\\fI SECONDS\\fR]\"\n"
      "text with \\-\\-ignored in it\n"
      ".SH OPTIONS\n.TP\n.BI \\-\\-sim\\-fault \" NAME\"\n.TP\n.B \\-v\n"
      ".SH ENVIRONMENT\n.TP\n.B ZEKUCODE_WINDOW_LOG\n");
  EXPECT_EQ(joined(page.options), "--every --sim-fault -v ");
  EXPECT_EQ(joined(page.commands), "set ");
  EXPECT_EQ(joined(page.variables), "ZEKUCODE_WINDOW_LOG ");
}

TEST(WindowPrograms, AnswerHelpAndVersionOnStdoutWithoutADisplay) {
  const struct {
    const char* program;
    const char* name;
  } programs[] = {{ZEKUCODE_PORT_PROGRAM, "zekucode"}, {ZEKUCODE_SIM_PROGRAM, "zekucode-sim"}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    const ProgramRun help = runWithoutDisplay(p.program, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + p.name + " [--open FILE] [PORT]\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
    const ProgramRun shortHelp = runWithoutDisplay(p.program, {"-h"});
    EXPECT_EQ(shortHelp.exitStatus, 0);
    EXPECT_EQ(shortHelp.out, help.out) << "-h is --help";
    const ProgramRun version = runWithoutDisplay(p.program, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " " ZEKUCODE_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
}

// A port named by a device the kernel does not list: said on stderr, before any window.
TEST(WindowPrograms, AnUnknownPortDeviceEndsTheProgramWithWhy) {
  const ProgramRun run = runWithoutDisplay(ZEKUCODE_PORT_PROGRAM, {"/dev/parport9999"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "zekucode: /dev/parport9999: no such parallel port (zekucode-cli ports lists them)\n");
}

// ZEKUCODE_PORT is the port argument of a window started without one; a port argument, after
// --open FILE too, goes before it. Told apart here by the device each run says it cannot find.
TEST(WindowPrograms, TakeZekucodePortAsThePortWhenGivenNone) {
  ::setenv("ZEKUCODE_PORT", "/dev/parport9997", 1);
  const struct {
    std::vector<std::string> arguments;
    const char* device;
  } rows[] = {
      {{}, "/dev/parport9997"},
      {{"--open"}, "/dev/parport9997"},
      {{"--open", "codes.cod"}, "/dev/parport9997"},
      {{"--open", "codes.cod", "/dev/parport9998"}, "/dev/parport9998"},
      {{"/dev/parport9999"}, "/dev/parport9999"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.device);
    const ProgramRun run = runWithoutDisplay(ZEKUCODE_PORT_PROGRAM, row.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, std::string("zekucode: ") + row.device +
                           ": no such parallel port (zekucode-cli ports lists them)\n");
  }
  ::unsetenv("ZEKUCODE_PORT");
}

}  // namespace
