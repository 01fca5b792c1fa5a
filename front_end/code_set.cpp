// CODE SET (button or auto-run tick) and the adapter check at the end of the field set-up.
#include "front_end/code_set.h"

#include <cstring>

#include "adapter_link/adapter_check.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/number_text.h"
#include "front_end/auto_run.h"
#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"

namespace {

constexpr char kPortNameTable[][kPortNameSlot] = {"378", "278"};

}  // namespace

const char* portNameEntry(int number) {
  return kPortNameTable[number - 1];
}

void checkAdapter() {
  const ExclusivePortUse use(appState.portBase);
  if (!use.held()) {
    reportStatus(kStatusNoResponse);
    return;
  }
  selectPort(appState.portBase);
  const StatusCode status = checkAdapterResponds();
  if (status != kStatusOk) reportStatus(status);
}

void runCodeSet() {
  DialogServices& ui = dialogServices();
  DialogHandle dialog = appState.dialogHandle;

  clearDirtyBlockMap();
  ui.getItemText(dialog, kIdCodeField, appState.codeText, kCodeTextSize);
  ui.getItemText(dialog, kIdPortField, appState.portText, kPortTextSize);

  // ETC first: only there does the typed port text count.
  const char* tableEntry = nullptr;
  if (ui.getCheck(dialog, kIdRadioEtc) == kChecked) {
    appState.portBase = readNumberText(appState.portText, 16);
  } else {
    const int entry = ui.getCheck(dialog, kIdRadio278) == kChecked ? kPortEntry278 : kPortEntry378;
    tableEntry = portNameEntry(entry);
    appState.portBase = readNumberText(tableEntry, 16);
  }
  if (tableEntry != nullptr) ui.setItemText(dialog, kIdPortField, tableEntry);

  parseCodeText();
  // From the read pass to the end of the write pass no other process's run comes between;
  // an adapter another process keeps past the wait is, to this one, an adapter that does not
  // answer.
  const ExclusivePortUse use(appState.portBase);
  if (!use.held()) {
    reportStatus(kStatusNoResponse);
    return;
  }
  // A failed pass has shown its message already.
  if (readDirtyBlocks(reportStatus) != kStatusOk) return;
  applyCodes();
  writeDirtyBlocks(reportStatus);
}
