// The AUTORUN box and timer 1110, and the status messages that pause the timer while open.
#include "front_end/auto_run.h"

#include "common/number_text.h"
#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"
#include "front_end/main_dialog.h"
#include "front_end/program_texts.h"

namespace {

bool autoRunArmed() {
  return appState.autoRunIntervalMs != 0 && appState.autoRunChecked != 0;
}

}  // namespace

void updateAutoRun() {
  DialogServices& ui = dialogServices();
  DialogHandle dialog = appState.dialogHandle;

  appState.autoRunChecked = ui.getCheck(dialog, kIdAutoRun);
  if (appState.autoRunChecked != 0) {
    ui.getItemText(dialog, kIdSecondsField, appState.fileText, kFileTextSize);
    const std::uint32_t seconds = readNumberText(appState.fileText, 10);
    appState.autoRunIntervalMs = seconds * 1000u;  // wraps modulo 2^32, as the period always did
    if (appState.autoRunIntervalMs != 0) {
      ui.setTimer(dialog, kAutoRunTimerId, appState.autoRunIntervalMs);
    }
  } else {
    ui.killTimer(dialog, kAutoRunTimerId);
  }
}

void reportStatus(StatusCode code) {
  DialogServices& ui = dialogServices();

  if (autoRunArmed()) ui.killTimer(appState.dialogHandle, kAutoRunTimerId);
  if (const char* text = statusText(code)) ui.messageBox(nullptr, text, kProgramName, kBoxOk);
  // The box may have been open for long, and AUTORUN may have been clicked meanwhile: decide
  // on what the members hold now.
  if (autoRunArmed()) {
    ui.setTimer(appState.dialogHandle, kAutoRunTimerId, appState.autoRunIntervalMs);
  }
}
