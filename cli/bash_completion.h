// The bash completion of zekucode-cli, made from the command table, so that a command or an
// option added there completes without anyone editing a script.
#pragma once

#include <string>

// The whole script: a completion function for zekucode-cli and its `complete` line. It offers
// the commands, the options before a command and each command's own, the values of an option
// whose value is one of a set ("8|16|32") and the virtual adapter's fault names, the words of a
// command's operands that are fixed words, and file names for files.
std::string bashCompletionScript();
