// Fuzz target: the readers of search sessions and memory backups. The first byte picks the
// reader and whether the rest is the whole file or a payload put into a valid envelope (so
// that the checksum does not stop the fuzzer at the door). Beyond the sanitizers it checks
// that a session that loads saves to the same payload and still takes a step and its undo.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "memory_tools/memory_backup.h"
#include "memory_tools/saved_file.h"
#include "memory_tools/search_session_file.h"

namespace {

// The backup's envelope, as memory_backup.cpp writes it.
constexpr SavedFileMagic kBackupMagic = {'Z', 'K', 'M', 'E', 'M', 'B', 'A', 'K'};
constexpr std::uint32_t kBackupVersion = 1;

void require(bool condition) {
  if (!condition) std::abort();
}

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/zekucode-saved-file-fuzz." + std::to_string(getpid());
  }();
  return path;
}

void putWholeFile(std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  require(std::fclose(file) == 0);
}

void checkSession() {
  std::optional<SearchSession> session;
  std::string error;
  if (loadSearchSession(scratchPath(), session, error) != SavedFileCheck::Ok) {
    require(!error.empty());
    return;
  }
  const std::vector<std::uint8_t> payload = encodeSearchSession(*session);
  std::optional<SearchSession> again = decodeSearchSession(payload, error);
  require(again.has_value());
  require(encodeSearchSession(*again) == payload);
  // A step over the first scan and its undo give back the same session.
  const std::vector<std::uint8_t> image = session->firstScan();
  session->step({SearchTest::Unchanged, 0}, SearchBaseline::Previous, image.data());
  require(decodeSearchSession(encodeSearchSession(*session), error).has_value());
  require(session->undo());
  // Unless the step pushed out the oldest held one, or the count of steps was at its largest.
  if (again->stepsHeld() < kSearchUndoDepth && again->stepsTaken() != UINT32_MAX) {
    require(encodeSearchSession(*session) == payload);
  }
}

void checkBackup() {
  MemoryBackup backup;
  std::string error;
  if (readBackupFile(scratchPath(), backup, error) != SavedFileCheck::Ok) {
    require(!error.empty());
    return;
  }
  require(backup.size() <= kBlockCount);
  for (std::size_t i = 1; i < backup.size(); ++i) require(backup[i - 1].block < backup[i].block);
  loadBackupIntoImage(backup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::span rest(data + 1, size - 1);
  const bool session = (choice & 1) == 0;
  if ((choice & 2) == 0) {
    putWholeFile(rest);
  } else {
    std::string error;
    require(writeSavedFile(scratchPath(), session ? kSearchSessionMagic : kBackupMagic,
                           session ? kSearchSessionVersion : kBackupVersion, rest, error,
                           NonRegularTarget::Refuse));
  }
  if (session) {
    checkSession();
  } else {
    checkBackup();
  }
  return 0;
}
