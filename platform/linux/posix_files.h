// The file services of the dialog on POSIX: CreateFileA, ReadFile, WriteFile, SetFilePointer
// and CloseHandle as the file commands use them. Kept apart so any Linux host can reuse it.
#pragma once

#include <cstdint>

#include "front_end/dialog_services.h"

// Read + OpenExisting opens O_RDONLY; Write + CreateAlways opens O_WRONLY|O_CREAT|O_TRUNC.
// Share mode 0 has no POSIX counterpart: a file another program holds open stays openable.
// The read-only attribute does: CREATE_ALWAYS refuses an existing file that has no write
// permission bit at all, whoever runs the process (root included), as Windows refuses a
// read-only file to every writer.
FileHandle posixCreateFile(const char* path, FileAccess access, FileCreation creation,
                           FileAttributes attributes);
// One ReadFile: up to size bytes, fewer only at the end of the file. False on an error, with
// the count of bytes that arrived before it.
bool posixReadFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
// One WriteFile: all size bytes, or false with the count written before the error.
bool posixWriteFile(FileHandle file, const void* data, std::uint32_t size,
                    std::uint32_t* bytesWritten);
void posixSeekToStart(FileHandle file);
// Closing kInvalidFile does nothing, as CloseHandle of a failed open does nothing useful.
void posixCloseFile(FileHandle file);
