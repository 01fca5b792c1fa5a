// convert FILE OUT: the code file with its "801F1234 1234" lines rewritten as "801F1234,1234",
// written to a new file and renamed into place; every other byte as it was. "-" reads standard
// input or writes standard output.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "memory_tools/code_convert.h"

namespace {

int runConvert(const char* path, const char* outPath) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!readInputFile(path, kFileTextSize, bytes, error)) {
    message("convert: %s", error.c_str());
    return kExitNoInput;
  }
  if (bytes.size() > kFileTextSize) {
    // What FILE READ would leave out could not be written back as it was.
    message("convert: %s holds more than the %u bytes FILE READ takes; %s is left as it is",
            inputName(path).c_str(), static_cast<unsigned>(kFileTextSize),
            outputName(outPath).c_str());
    return kExitDataError;
  }
  const ConvertedText converted = convertBlankSeparatedCodes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const auto* out = reinterpret_cast<const std::uint8_t*>(converted.text.data());
  if (writeOutputFile(outPath, std::span(out, converted.text.size()), error,
                      NonRegularTarget::WriteAsStream) != FileWrite::Done) {
    message("convert: %s", error.c_str());
    return kExitCannotCreate;
  }
  note("convert: %u line%s rewritten", static_cast<unsigned>(converted.linesRewritten),
       plural(converted.linesRewritten));
  return kExitOk;
}

bool readConvert(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("convert", arguments, 2, "needs FILE OUT", error)) return false;
  const char* path = arguments.operands[0];
  const char* outPath = arguments.operands[1];
  reading.addOutput("convert's output", outPath);
  reading.run = [path, outPath](CommandContext&) { return runConvert(path, outPath); };
  return true;
}

}  // namespace

extern const CliCommand kConvertCommand = {
    .name = "convert",
    .operands = "FILE OUT",
    .summary = "write FILE to OUT with '801F1234 1234' lines as '801F1234,1234'",
    .options = {},
    .usesAdapter = false,
    .read = readConvert,
};
