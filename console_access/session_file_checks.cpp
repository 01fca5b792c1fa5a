// The session file's load messages and the check before a new session replaces a file.
#include "console_access/session_file_checks.h"

#include <filesystem>
#include <system_error>

#include "console_access/search_steps.h"

std::string sessionLoadMessage(const char* command, const std::string& path, SavedFileCheck check,
                               const std::string& error) {
  switch (check) {
    case SavedFileCheck::Ok:
      return "";
    case SavedFileCheck::CannotOpen:
      return std::string(command) + ": " + error + " (a search begins with 'search new')";
    case SavedFileCheck::NotOurs:
      return std::string(command) + ": " + path + " is not a search session";
    case SavedFileCheck::OtherVersion:
    case SavedFileCheck::Damaged:
      break;
  }
  return std::string(command) + ": " + error;
}

NewSessionTarget checkNewSessionTarget(const std::string& path, std::string& refusal) {
  // A new search replaces a session of ours, whatever state it is in, but no other file: not
  // one it cannot read either, since it cannot tell what that holds.
  std::error_code code;
  const std::filesystem::file_type type = std::filesystem::status(path, code).type();
  if (type == std::filesystem::file_type::not_found) return NewSessionTarget::Free;
  if (type != std::filesystem::file_type::regular) {
    refusal = "search new: " + path + " is not a regular file; it is left as it is";
    return NewSessionTarget::NotRegular;
  }
  SearchSteps steps;
  std::string error;
  switch (steps.load(path, error)) {
    case SavedFileCheck::NotOurs:
      refusal = "search new: " + path + " is not a search session; it is left as it is";
      return NewSessionTarget::NotASession;
    case SavedFileCheck::CannotOpen:
      refusal = "search new: " + error + "; it is left as it is";
      return NewSessionTarget::CannotRead;
    case SavedFileCheck::Ok:
    case SavedFileCheck::OtherVersion:
    case SavedFileCheck::Damaged:
      break;
  }
  return NewSessionTarget::Free;
}
