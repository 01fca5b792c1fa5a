// The files of import and export: the whole input read from a path or standard input, the
// whole output written to a new file renamed into place or to standard output.
#pragma once

#include <string>

// Reads all of `path` ("-": standard input) into `bytes`. kExitOk, or kExitNoInput after a
// message that begins with the command's name.
int readCheatListInput(const char* command, const char* path, std::string& bytes);

// Writes `bytes` to `path` ("-": standard output, byte for byte). kExitOk, or kExitCannotCreate
// (a file) or kExitIoError (standard output) after a message that begins with the command's
// name.
int writeCheatListOutput(const char* command, const char* path, const std::string& bytes);
