// Codes applied byte-exact: the code table run over only the bytes it looks at, so that a
// front end reads just those from the console and writes back just the bytes the codes put.
// On a memory that nothing else changes, the bytes written leave it exactly as CODE SET's
// read, apply and write of whole blocks does; on a running game no other byte is put back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/app_state.h"

// One byte of the image: its offset (console address - 0x80000000) and value.
struct ImageByte {
  std::uint32_t offset;
  std::uint8_t value;
  bool operator==(const ImageByte&) const = default;
};

// The offsets a run of `records` must read first, in ascending order: every byte that a
// comparison or an AND/OR code looks at, except a byte that a plain write before it has
// put whenever that code runs (the code sees the write; the byte as read would not matter).
// A write that a comparison may skip leaves the byte to be read.
std::vector<std::uint32_t> bytesCodesRead(std::span<const CodeRecord> records);

// What one byte-exact run does.
struct ExactRun {
  // The bytes to write, in offset order, each with the value the codes leave: every byte a
  // plain write put, and every byte an AND or OR left different from the byte as read (one
  // that already holds its bits is not written, so a repeated run puts nothing back).
  std::vector<ImageByte> writes;
  // Looks at a byte that was neither read nor put before; never more than 0 when `read`
  // holds the bytes of bytesCodesRead.
  std::uint32_t unknownLooks = 0;
};

// Runs `records` as the interpreter runs them, over a memory that holds only `read` (the
// bytes of bytesCodesRead with their values as read, in any order) and what the records
// before each one wrote.
ExactRun runCodesExact(std::span<const CodeRecord> records, std::span<const ImageByte> read);
