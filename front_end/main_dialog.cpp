// The program's entry, the dialog procedure's routing, and the field set-up at WM_INITDIALOG.
#include "front_end/main_dialog.h"

#include <cstring>

#include "common/number_text.h"
#include "front_end/auto_run.h"
#include "front_end/code_file_commands.h"
#include "front_end/code_set.h"
#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"
#include "front_end/help_text.h"

namespace {

void setUpFields(DialogHandle dialog) {
  DialogServices& ui = dialogServices();
  appState.fileText[0] = '\0';
  ui.openAndCloseGiveIo();
  ui.setItemText(dialog, kIdCodeField, appState.fileText);
  ui.setItemInt(dialog, kIdSecondsField, 0, true);

  // The whole 32-bit value decides: "378" as an argument is not 0, 1 or 2, so it goes to ETC.
  const std::uint32_t choice = readNumberText(appState.commandLine, 16);
  if (choice == 0 || choice == 1) {
    ui.setItemText(dialog, kIdPortField, portNameEntry(kPortEntry378));
    ui.setCheck(dialog, kIdRadio378, kChecked);
  } else if (choice == 2) {
    ui.setItemText(dialog, kIdPortField, portNameEntry(kPortEntry278));
    ui.setCheck(dialog, kIdRadio278, kChecked);
  } else {
    ui.setItemText(dialog, kIdPortField, appState.commandLine);
    ui.setCheck(dialog, kIdRadioEtc, kChecked);
  }

  ui.setItemText(dialog, kIdFileNameField, "");
  // Read back through the field, so a command line of more than 255 characters counts only
  // up to the field's limit.
  ui.getItemText(dialog, kIdPortField, appState.portText, kPortTextSize);
  appState.portBase = readNumberText(appState.portText, 16);
}

}  // namespace

int programEntry(const char* commandLine, const char* fileToOpen) {
  // A host with no command line at all gets the empty text's meaning, "378".
  appState.commandLine = commandLine != nullptr ? commandLine : "";
  appState.fileToOpen = fileToOpen != nullptr && *fileToOpen != '\0' ? fileToOpen : nullptr;
  dialogServices().dialogBox(kDialogTemplate.name);
  return 0;
}

const char* splitOpenOption(const char* commandLine, char* file, std::size_t fileSize) {
  if (fileSize > 0) file[0] = '\0';
  if (commandLine == nullptr) return commandLine;
  const std::size_t optionLength = sizeof kOpenOption - 1;
  const char* p = commandLine;
  while (*p == ' ' || *p == '\t') ++p;
  if (std::strncmp(p, kOpenOption, optionLength) != 0 ||
      (p[optionLength] != '\0' && p[optionLength] != ' ' && p[optionLength] != '\t')) {
    return commandLine;
  }
  p += optionLength;
  while (*p == ' ' || *p == '\t') ++p;
  const bool quoted = *p == '"';
  if (quoted) ++p;
  std::size_t length = 0;
  for (; *p != '\0'; ++p) {
    if (quoted ? *p == '"' : (*p == ' ' || *p == '\t')) break;
    if (length + 1 < fileSize) file[length++] = *p;
  }
  if (fileSize > 0) file[length] = '\0';
  if (quoted && *p == '"') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::intptr_t mainDialogProc(DialogHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t /*lParam*/) {
  appState.dialogHandle = dialog;

  if (message == kMsgInitDialog) {
    setUpFields(dialog);
    if (appState.fileToOpen != nullptr) openCodeFileAtStart(dialog, appState.fileToOpen);
    checkAdapter();
  }

  // wParam is compared whole: a notification other than BN_CLICKED (0) in the high word, such
  // as an edit field's change, matches no row.
  if ((message == kMsgTimer && wParam == kAutoRunTimerId) ||
      (message == kMsgCommand && wParam == static_cast<std::uintptr_t>(kIdCodeSet))) {
    runCodeSet();
  } else if (message == kMsgCommand) {
    switch (wParam) {
      case kIdCancel:
        dialogServices().endDialog(dialog, 0);
        break;
      case kIdFileRead:
        readCodeFile(dialog);
        break;
      case kIdCodeClear:
        clearCodeText(dialog);
        break;
      case kIdFileWrite:
        writeCodeFile(dialog);
        break;
      case kIdHelp:
        showHelp();
        break;
      case kIdAutoRun:
        updateAutoRun();
        break;
      default:
        break;
    }
  }
  return 0;
}
