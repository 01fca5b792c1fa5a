// Outputs against inputs by what they name on the disk.
#include "cli/file_overlap.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"

namespace fs = std::filesystem;

// Stops a run whose output would land on one of its inputs or on another of its outputs.
// refuseOutputsOntoInputs collects the paths, adding the trace and memory files only for a run
// that uses the adapter, and compares them pair by pair through namesOneFile. That function asks
// the file system first, and falls back to comparing resolved paths, because an output often does
// not exist yet. Paths that cannot be resolved count as different, and the first clash found ends
// the check.
bool namesOneFile(const char* first, const char* second) {
  // "-" is a standard stream, no file on the disk.
  if (isStandardStream(first) || isStandardStream(second)) return false;
  std::error_code code;
  if (fs::equivalent(first, second, code)) return true;
  // A file not made yet: the same place once links are followed (fs::equivalent needs both).
  const fs::path firstPlace = fs::weakly_canonical(fs::absolute(first, code), code);
  if (code) return false;
  const fs::path secondPlace = fs::weakly_canonical(fs::absolute(second, code), code);
  return !code && firstPlace == secondPlace;
}

int refuseOutputsOntoInputs(const GlobalOptions& options, const CommandReading& reading,
                            bool usesAdapter) {
  std::vector<OutputFile> outputs;
  if (usesAdapter && options.traceFile != nullptr)
    outputs.push_back({"--trace", options.traceFile});
  outputs.insert(outputs.end(), reading.outputs.begin(), reading.outputs.end());
  std::vector<OutputFile> inputs = reading.inputs;
  if (usesAdapter && options.simMemoryFile != nullptr) {
    inputs.push_back({"the memory file", options.simMemoryFile});
  }
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (const OutputFile& input : inputs) {
      if (!namesOneFile(outputs[o].path, input.path)) continue;
      message("%s %s is %s %s; it would be overwritten", outputs[o].what, outputs[o].path,
              input.what, input.path);
      return kExitUsage;
    }
    // Starting after o compares each pair of outputs once and no output with itself: three outputs
    // give 0-1, 0-2 and 1-2.
    for (std::size_t other = o + 1; other < outputs.size(); ++other) {
      if (!namesOneFile(outputs[o].path, outputs[other].path)) continue;
      message("%s %s is %s %s; one would overwrite the other", outputs[o].what, outputs[o].path,
              outputs[other].what, outputs[other].path);
      return kExitUsage;
    }
  }
  return kExitOk;
}
