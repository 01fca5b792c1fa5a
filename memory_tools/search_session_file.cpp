// Payload layout, all numbers little-endian:
//   u8 value bytes (1, 2, 4), u8 signed (0, 1), u16 zero, u32 range offset, u32 range length,
//   u32 steps taken;
//   u32 count of blocks in use, then per block in address order: u16 block, u16 count of the
//   bytes where its last scan differs from its first, its candidate words (u64 each), the
//   first scan's 256 bytes and, when that count is not 0, a mask of those bytes (4 u64) and
//   the last scan's values of them in order;
//   u32 count of held steps, then per step, oldest first: u32 count of its block entries, per
//   entry: u16 block, u8 1 when it overwrote values (else 0), the removed words and, when it
//   did, the overwritten words; then the step's old values.
// Blocks out of use are not kept: nothing can bring a candidate back to them. A step changes
// the last scan only where a candidate stays, so after the first few steps most blocks hold a
// handful of differences, and most step entries remove and overwrite nothing.
#include "memory_tools/search_session_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/little_endian.h"

namespace {

// The most a payload can hold by the layout above: every block in use with every byte
// different, and each held step with an entry for every block that removed and overwrote all
// of it (at most a block's bytes of old values).
constexpr std::uint64_t kLargestBlockRecord =
    2 + 2 + kSearchMaxWordsPerBlock * 8 + kBlockSize + 4 * 8 + kBlockSize;
constexpr std::uint64_t kLargestStepEntry = 2 + 1 + 2 * kSearchMaxWordsPerBlock * 8 + kBlockSize;
constexpr std::uint64_t kLargestSessionPayload =
    16 + 4 + kBlockCount * kLargestBlockRecord + 4 +
    kSearchUndoDepth * (4 + kBlockCount * kLargestStepEntry);

class Writer {
 public:
  void number(std::uint64_t value, unsigned bytes) { appendLittleEndian(out_, value, bytes); }
  void raw(const std::uint8_t* data, std::size_t size) {
    out_.insert(out_.end(), data, data + size);
  }
  void reserve(std::size_t size) { out_.reserve(size); }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads in order; once a read runs past the end every later read fails too.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool number(std::uint64_t& value, unsigned bytes) {
    if (!has(bytes)) return false;
    value = getLittleEndian(in_.data() + at_, bytes);
    at_ += bytes;
    return true;
  }
  template <typename T>
  bool number(T& value) {
    std::uint64_t wide = 0;
    if (!number(wide, sizeof(T))) return false;
    value = static_cast<T>(wide);
    return true;
  }
  bool raw(std::uint8_t* data, std::size_t size) {
    if (!has(size)) return false;
    if (size == 0) return true;
    std::memcpy(data, in_.data() + at_, size);
    at_ += size;
    return true;
  }
  // The next `size` bytes where they lie, passed over; nullptr when fewer are left.
  const std::uint8_t* next(std::size_t size) {
    if (!has(size)) return nullptr;
    const std::uint8_t* bytes = in_.data() + at_;
    at_ += size;
    return bytes;
  }
  bool atEnd() const { return at_ == in_.size(); }
  // Whether `count` records of at least `recordSize` bytes each can still follow: a count in
  // the file is checked against what the file holds before anything is made for it.
  bool holds(std::uint64_t count, std::size_t recordSize) const {
    return count <= (in_.size() - at_) / recordSize;
  }

 private:
  bool has(std::size_t size) const { return in_.size() - at_ >= size; }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

void writeWords(Writer& out, const std::uint64_t* words, std::size_t count) {
  out.raw(reinterpret_cast<const std::uint8_t*>(words), count * sizeof *words);
}

// The words are little-endian in the file as in memory here: one copy takes them all.
static_assert(std::endian::native == std::endian::little);

bool readWords(Reader& in, std::uint64_t* words, std::size_t count) {
  const std::uint8_t* bytes = in.next(count * sizeof *words);
  if (bytes == nullptr) return false;
  // A word at a time: a block has at most four, too few to be worth a call to copy them.
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(words + i, bytes + i * sizeof *words, sizeof *words);
  return true;
}

bool readHistory(Reader& in, std::size_t wordsPerBlock, unsigned bytes,
                 std::deque<SearchStepRecord>& history) {
  std::uint32_t steps = 0;
  if (!in.number(steps) || steps > kSearchUndoDepth || !in.holds(steps, 4)) return false;
  for (std::uint32_t step = 0; step < steps; ++step) {
    SearchStepRecord record;
    std::uint32_t entries = 0;
    if (!in.number(entries) || entries > kBlockCount || !in.holds(entries, 3 + wordsPerBlock * 8)) {
      return false;
    }
    record.blocks.resize(entries);
    std::size_t overwritten = 0;
    for (SearchStepRecord::Block& entry : record.blocks) {
      std::uint8_t overwrote = 0;
      if (!in.number(entry.block) || !in.number(overwrote) || overwrote > 1 ||
          !readWords(in, entry.removed.data(), wordsPerBlock) ||
          (overwrote == 1 && !readWords(in, entry.overwritten.data(), wordsPerBlock))) {
        return false;
      }
      for (std::uint64_t word : entry.overwritten) {
        overwritten += static_cast<std::size_t>(std::popcount(word));
      }
    }
    record.oldValues.resize(overwritten * bytes);
    if (!in.raw(record.oldValues.data(), record.oldValues.size())) return false;
    history.push_back(std::move(record));
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodeSearchSession(const SearchSession& session) {
  Writer out;
  const SearchValueType type = session.valueType();
  out.number(type.bytes, 1);
  out.number(type.isSigned ? 1 : 0, 1);
  out.number(0, 2);
  out.number(session.rangeOffset(), 4);
  out.number(session.rangeLength(), 4);
  out.number(session.stepsTaken(), 4);

  const std::vector<bool> inUse = session.blocksInUse();
  const std::size_t words = session.wordsPerBlock();
  const auto blocksInUse = static_cast<std::size_t>(std::count(inUse.begin(), inUse.end(), true));
  // The blocks as they are at least, so that the payload grows once.
  out.reserve(64 + blocksInUse * (4 + words * 8 + kBlockSize));
  out.number(blocksInUse, 4);
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (!inUse[block]) continue;
    const std::uint8_t* first = session.firstScan().data() + block * kBlockSize;
    const std::uint8_t* last = session.lastScan().data() + block * kBlockSize;
    std::uint64_t differs[4] = {};
    std::uint64_t count = 0;
    // Most blocks' last scan is their first: one comparison tells.
    const bool same = std::memcmp(first, last, kBlockSize) == 0;
    for (std::size_t at = 0; !same && at < kBlockSize; ++at) {
      if (first[at] != last[at]) {
        differs[at / 64] |= std::uint64_t{1} << (at % 64);
        ++count;
      }
    }
    out.number(block, 2);
    out.number(count, 2);
    writeWords(out, session.candidateWords().data() + block * words, words);
    out.raw(first, kBlockSize);
    if (count == 0) continue;
    writeWords(out, differs, 4);
    for (std::size_t at = 0; at < kBlockSize; ++at) {
      if (first[at] != last[at]) out.number(last[at], 1);
    }
  }

  out.number(session.history().size(), 4);
  for (const SearchStepRecord& record : session.history()) {
    out.number(record.blocks.size(), 4);
    for (const SearchStepRecord::Block& entry : record.blocks) {
      const bool overwrote = std::any_of(entry.overwritten.begin(), entry.overwritten.end(),
                                         [](std::uint64_t word) { return word != 0; });
      out.number(entry.block, 2);
      out.number(overwrote ? 1 : 0, 1);
      writeWords(out, entry.removed.data(), words);
      if (overwrote) writeWords(out, entry.overwritten.data(), words);
    }
    out.raw(record.oldValues.data(), record.oldValues.size());
  }
  return out.take();
}

std::optional<SearchSession> decodeSearchSession(std::span<const std::uint8_t> payload,
                                                 std::string& error) {
  Reader in(payload);
  SearchSession::Parts parts;
  std::uint8_t bytes = 0;
  std::uint8_t isSigned = 0;
  std::uint16_t reserved = 0;
  const auto truncated = [&error]() {
    error = "the session ends early";
    return std::nullopt;
  };
  if (!in.number(bytes) || !in.number(isSigned) || !in.number(reserved) ||
      !in.number(parts.rangeOffset) || !in.number(parts.rangeLength) ||
      !in.number(parts.stepsTaken)) {
    return truncated();
  }
  if ((bytes != 1 && bytes != 2 && bytes != 4) || isSigned > 1 || reserved != 0) {
    error = "an unknown value type";
    return std::nullopt;
  }
  parts.type = {bytes, isSigned == 1};
  const std::size_t wordsPerBlock = kBlockSize / bytes / 64;
  parts.candidates.assign(kMemoryImageSize / bytes / 64, 0);
  // The first scan grows block by block in address order, the blocks not saved as zeros, so
  // that each of its bytes is written once. The last scan is the first one with the
  // differences put in, copied whole once all blocks are in; the differences wait here.
  parts.firstScan.reserve(kMemoryImageSize);
  std::vector<std::pair<std::uint32_t, std::uint8_t>> lastDiffers;

  std::uint32_t blocksInUse = 0;
  if (!in.number(blocksInUse)) return truncated();
  if (blocksInUse > kBlockCount) {
    error = "more blocks than console memory holds";
    return std::nullopt;
  }
  if (!in.holds(blocksInUse, 4 + wordsPerBlock * 8 + kBlockSize)) return truncated();
  std::vector<bool> saved(kBlockCount, false);
  int previousBlock = -1;
  for (std::uint32_t i = 0; i < blocksInUse; ++i) {
    std::uint16_t block = 0;
    std::uint16_t count = 0;
    if (!in.number(block) || !in.number(count)) return truncated();
    if (block >= kBlockCount || block <= previousBlock || count > kBlockSize) {
      error = "a block record out of order";
      return std::nullopt;
    }
    previousBlock = block;
    saved[block] = true;
    const std::size_t blockStart = std::size_t{block} * kBlockSize;
    parts.firstScan.resize(blockStart);
    if (!readWords(in, parts.candidates.data() + block * wordsPerBlock, wordsPerBlock)) {
      return truncated();
    }
    const std::uint8_t* first = in.next(kBlockSize);
    if (first == nullptr) return truncated();
    parts.firstScan.insert(parts.firstScan.end(), first, first + kBlockSize);
    if (count == 0) continue;
    std::uint64_t differs[4] = {};
    if (!readWords(in, differs, 4)) return truncated();
    std::size_t marked = 0;
    for (std::uint64_t word : differs) marked += static_cast<std::size_t>(std::popcount(word));
    if (marked != count) {
      error = "a block whose differences do not add up";
      return std::nullopt;
    }
    for (std::size_t at = 0; at < kBlockSize; ++at) {
      if ((differs[at / 64] >> (at % 64) & 1) == 0) continue;
      std::uint8_t value = 0;
      if (!in.number(value)) return truncated();
      if (value == first[at]) {
        error = "a difference that is none";
        return std::nullopt;
      }
      lastDiffers.emplace_back(static_cast<std::uint32_t>(blockStart + at), value);
    }
  }
  parts.firstScan.resize(kMemoryImageSize);
  parts.lastScan = parts.firstScan;
  for (const auto& [offset, value] : lastDiffers) parts.lastScan[offset] = value;
  if (!readHistory(in, wordsPerBlock, bytes, parts.history)) return truncated();
  if (!in.atEnd()) {
    error = "bytes after the end of the session";
    return std::nullopt;
  }
  std::optional<SearchSession> session = SearchSession::fromParts(std::move(parts), error);
  if (!session) return std::nullopt;
  // Every block a candidate can come back to must have been saved with its values.
  if (session->blocksInUse() != saved) {
    error = "the blocks saved are not the blocks in use";
    return std::nullopt;
  }
  return session;
}

bool saveSearchSession(const std::string& path, const SearchSession& session, std::string& error) {
  const std::vector<std::uint8_t> payload = encodeSearchSession(session);
  // A session is read back and replaced at every step: only a regular file can be one.
  return writeSavedFile(path, kSearchSessionMagic, kSearchSessionVersion, payload, error,
                        NonRegularTarget::Refuse);
}

SavedFileCheck loadSearchSession(const std::string& path, std::optional<SearchSession>& session,
                                 std::string& error) {
  std::vector<std::uint8_t> payload;
  const SavedFileCheck check = readSavedFile(path, kSearchSessionMagic, kSearchSessionVersion,
                                             kLargestSessionPayload, payload, error);
  if (check != SavedFileCheck::Ok) return check;
  std::string reason;
  session = decodeSearchSession(payload, reason);
  if (!session) {
    error = path + " is damaged (" + reason + ")";
    return SavedFileCheck::Damaged;
  }
  return SavedFileCheck::Ok;
}
