// The three standard streams of zekucode-cli: when the caller has closed some of them, and "-"
// as a FILE (standard input) or an OUT (standard output), for every command in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "memory_tools/memory_backup.h"
#include "memory_tools/saved_file.h"

// A closed standard descriptor (say stdout with >&-) would be the next file the program opens,
// and what was meant for the stream would land in that file. Each closed one of 0, 1 and 2 is
// taken here by /dev/null opened the other way round, so that it stays unusable: data written
// to a closed stdout fails as it should, and no file of ours lands there. Called first of all.
void takeClosedStandardDescriptors();

// Flushes stdout; false, after a message naming what was being written ("COMMAND: cannot
// write WHAT to stdout: REASON", without "COMMAND: " when command is nullptr), when it cannot
// be written.
bool flushStandardOutput(const char* what, const char* command = nullptr);

// "-": standard input as a FILE, standard output as an OUT.
bool isStandardStream(const char* path);
// What messages call the file: "standard input" or "standard output" for "-", else the path.
std::string inputName(const char* path);
std::string outputName(const char* path);
// Puts the stream into binary mode on Windows (no CR LF translation, no end at ^Z); nothing to
// do elsewhere.
void useBinaryMode(std::FILE* stream);

// The whole of a FILE, standard input for "-"; as readWholeFile.
bool readInputFile(const char* path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);
// A backup from BACKUP, standard input for "-"; as readBackupFile.
SavedFileCheck readBackupInput(const char* path, MemoryBackup& backup, std::string& error);

// Writes OUT whole: to standard output for "-" (flushed; NotWritten with a reason when it
// fails), else as writeFileReplacing does.
FileWrite writeOutputFile(const char* path, std::span<const std::uint8_t> bytes, std::string& error,
                          NonRegularTarget nonRegular);
// A backup of the marked blocks to BACKUP, standard output for "-"; as writeBackupOfMarkedBlocks.
bool writeBackupOutput(const char* path, std::string& error);

// A FILE read as a stream (a code file, read up to a limit): standard input in binary for "-",
// else the file opened for reading; nullptr with errno set when it cannot be opened.
// closeInputStream closes a file and leaves standard input open.
std::FILE* openInputStream(const char* path);
void closeInputStream(std::FILE* stream);

// An OUT that is written as the run goes (the trace): standard output for "-", else the file
// made afresh; nullptr with errno set when it cannot be opened. closeOutputStream flushes it and
// closes a file (standard output stays open); false when the last writes did not all take.
std::FILE* openOutputStream(const char* path);
bool closeOutputStream(std::FILE* stream);
