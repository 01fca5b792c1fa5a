// Fault names as the -sim programs and the command-line tool take them from outside.
#include <cstring>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "common/number_text.h"

namespace {

// Turns a fault text such as "break:3" into a SimFault and lists the accepted forms for messages
// and help. One table drives both directions: parseSimFault matches the name before the colon and
// applies that entry's count rule, while simFaultForms renders the entries for the error text and
// simFaultHelpText. A new table row therefore reaches the parser and the texts together.
enum class CountRule { None, Optional, Required };

struct FaultName {
  const char* name;
  SimFault::Kind kind;
  CountRule count;
  const char* countName;  // how the help texts call the count
};

// The one list of fault names: the parser, the error message and every help text use it.
constexpr FaultName kFaultNames[] = {
    {"none", SimFault::Kind::None, CountRule::None, ""},
    {"silent", SimFault::Kind::Silent, CountRule::None, ""},
    {"stuck", SimFault::Kind::Stuck, CountRule::None, ""},
    {"status-ff", SimFault::Kind::StatusAllOnes, CountRule::None, ""},
    {"bad-preamble", SimFault::Kind::BadPreamble, CountRule::Optional, "N"},
    {"read-sum", SimFault::Kind::ReadChecksum, CountRule::Optional, "N"},
    {"write-sum", SimFault::Kind::WriteChecksum, CountRule::Optional, "N"},
    {"no-game", SimFault::Kind::NoGame, CountRule::None, ""},
    {"break", SimFault::Kind::LinkBreak, CountRule::Required, "K"},
    {"write-drop", SimFault::Kind::WriteDrop, CountRule::Required, "N"},
};

// Built by appending: GCC 12 warns falsely (-Wrestrict) about some concatenations at -O3.
std::string formOf(const FaultName& entry) {
  // An optional count is shown in brackets, as in "read-sum[:N]", a required one without, as in
  // "break:K".
  std::string form = entry.name;
  switch (entry.count) {
    case CountRule::None:
      break;
    case CountRule::Optional:
      form.append("[:").append(entry.countName).append("]");
      break;
    case CountRule::Required:
      form.append(":").append(entry.countName);
      break;
  }
  return form;
}

std::string knownNames() {
  // Put in by hand because simFaultForms leaves it out, though the parser accepts it.
  std::string names = "none";
  for (const std::string& form : simFaultForms()) names.append(", ").append(form);
  return names;
}

// Decimal digits only, below the value that stands for "unlimited".
bool readCount(const char* text, std::uint32_t& count) {
  std::uint32_t value = 0;
  // The default count is refused because it means "unlimited", which is asked for by leaving the
  // count out.
  if (!readStrictDecimal(text, value) || value == SimFault{}.count) return false;
  count = value;
  return true;
}

}  // namespace

bool parseSimFault(const char* text, SimFault& fault, std::string& error) {
  // No text at all means no fault and also resets whatever the caller's fault held.
  if (text == nullptr || *text == '\0') {
    fault = SimFault{};
    return true;
  }
  const char* colon = std::strchr(text, ':');
  const std::size_t nameLength =
      colon != nullptr ? static_cast<std::size_t>(colon - text) : std::strlen(text);
  for (const FaultName& entry : kFaultNames) {
    // The lengths must agree as well, so "write" does not match "write-sum". For "break:3" the
    // first five characters are compared.
    if (std::strlen(entry.name) != nameLength || std::strncmp(entry.name, text, nameLength) != 0) {
      continue;
    }
    SimFault parsed;
    parsed.kind = entry.kind;
    // Without a colon an optional count keeps SimFault's default, so "read-sum" is unlimited while
    // "read-sum:2" carries 2.
    if (colon == nullptr) {
      if (entry.count == CountRule::Required) {
        error = "fault '" + std::string(text) + "' needs a count, as in " + entry.name + ":1";
        return false;
      }
    } else if (entry.count == CountRule::None) {
      error = "fault '" + std::string(text) + "' takes no count";
      return false;
    } else if (!readCount(colon + 1, parsed.count)) {
      error = "bad count in fault '" + std::string(text) +
              "': expected a decimal number below 4294967295";
      return false;
    }
    // Assigned only after the checks pass, so a failed parse leaves the caller's fault as it was.
    fault = parsed;
    return true;
  }
  error = "unknown fault '" + std::string(text) + "' (known: " + knownNames() + ")";
  return false;
}

std::vector<std::string> simFaultForms() {
  std::vector<std::string> forms;
  for (const FaultName& entry : kFaultNames) {
    if (entry.kind != SimFault::Kind::None) forms.push_back(formOf(entry));
  }
  return forms;
}

std::string simFaultHelpText(std::size_t firstColumn, std::size_t indent, std::size_t width) {
  const std::vector<std::string> forms = simFaultForms();
  std::string text;
  std::size_t column = firstColumn;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    std::string word = forms[i];
    // The comma joins the word before it is measured, so it cannot spill past the width.
    if (i + 1 < forms.size()) word += ',';
    // The 1 is the space before the word. At column 70 with width 80, "write-sum[:N]," needs 70 +
    // 1 + 14 = 85 and moves to a new line. The first word stays where the caller's text ends, and
    // a word wider than the line is not split.
    if (i != 0 && column + 1 + word.size() > width) {
      text += '\n';
      text.append(indent, ' ');
      column = indent;
    } else if (i != 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text;
}
