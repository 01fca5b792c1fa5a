// The three standard streams of zekucode-cli when the caller has closed some of them.
#pragma once

// A closed standard descriptor (say stdout with >&-) would be the next file the program opens,
// and what was meant for the stream would land in that file. Each closed one of 0, 1 and 2 is
// taken here by /dev/null opened the other way round, so that it stays unusable: data written
// to a closed stdout fails as it should, and no file of ours lands there. Called first of all.
void takeClosedStandardDescriptors();

// Flushes stdout; false, after a message naming what was being written, when it cannot be
// written.
bool flushStandardOutput(const char* what);
