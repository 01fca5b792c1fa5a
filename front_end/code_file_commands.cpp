// FILE READ, FILE WRITE and CODE CLEAR. A code file holds exactly the code field's bytes: no
// header, no terminator, no conversion of line breaks or code page.
#include "front_end/code_file_commands.h"

#include <algorithm>
#include <cstring>

#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"
#include "front_end/program_texts.h"

bool chooseCodeFile(DialogHandle window, std::uint32_t flags) {
  FileChooserRequest request{};
  request.structSize = kChooserStructSize;
  request.owner = window;
  request.filter = kCodeFileFilter;
  request.filterIndex = 0;
  request.file = appState.fileName;
  request.maxFile = kChooserMaxFile;
  request.title = kCodeFileTitle;
  request.defaultExtension = kCodeFileDefaultExtension;
  request.flags = flags;
  return dialogServices().chooseFile(request);
}

namespace {

void showFileBox(DialogHandle window, const char* text) {
  dialogServices().messageBox(window, text, kProgramName, kBoxOk);
}

// appState.fileName into the code field, as FILE READ does after its chooser.
void loadChosenCodeFile(DialogHandle window) {
  DialogServices& ui = dialogServices();
  ui.invalidate(window);
  ui.setItemText(window, kIdFileNameField, appState.fileName);
  ui.getItemText(window, kIdFileNameField, appState.fileName, kFileNameSize);

  const FileHandle file = ui.createFile(appState.fileName, FileAccess::Read,
                                        FileCreation::OpenExisting, FileAttributes::ReadOnly);
  if (file == kInvalidFile) {
    showFileBox(window, kTextFileNotOpen);
    return;
  }
  ui.seekToStart(file);
  std::uint32_t bytesRead = 0;
  const bool readDone = ui.readFile(file, appState.fileText, kFileTextSize, &bytesRead);
  if (!readDone) {
    // Emptying the field here would lose codes the user has not saved.
    ui.closeFile(file);
    showFileBox(window, kTextFileNotOpen);
    return;
  }
  if (bytesRead > kFileTextSize) bytesRead = kFileTextSize;
  // After a full read the NUL takes the terminator's place, behind the 102,400 bytes.
  appState.fileText[bytesRead] = '\0';
  ui.setItemText(window, kIdCodeField, appState.fileText);
  ui.closeFile(file);
}

}  // namespace

void readCodeFile(DialogHandle window) {
  if (!chooseCodeFile(window, kChooserFileMustExist | kChooserHideReadOnly)) return;
  loadChosenCodeFile(window);
}

void openCodeFileAtStart(DialogHandle window, const char* path) {
  const std::size_t length = std::min(std::strlen(path), kFileNameSize - 1);
  std::memcpy(appState.fileName, path, length);
  appState.fileName[length] = '\0';
  loadChosenCodeFile(window);
}

void writeCodeFile(DialogHandle window) {
  DialogServices& ui = dialogServices();
  if (!chooseCodeFile(window, kChooserHideReadOnly)) return;

  ui.invalidate(window);
  ui.setItemText(window, kIdFileNameField, appState.fileName);
  ui.getItemText(window, kIdCodeField, appState.fileText, kFileTextSize);
  ui.getItemText(window, kIdFileNameField, appState.fileName, kFileNameSize);
  const auto length = static_cast<std::uint32_t>(std::strlen(appState.fileText));

  // An existing file is one the probe can open for reading; it is closed whatever came back.
  const FileHandle probe = ui.createFile(appState.fileName, FileAccess::Read,
                                         FileCreation::OpenExisting, FileAttributes::ReadOnly);
  ui.closeFile(probe);
  if (probe != kInvalidFile &&
      ui.messageBox(window, kTextOverwriteQuestion, kProgramName, kBoxYesNo) != kAnswerYes) {
    return;
  }

  const FileHandle file = ui.createFile(appState.fileName, FileAccess::Write,
                                        FileCreation::CreateAlways, FileAttributes::Normal);
  if (file == kInvalidFile) {
    showFileBox(window, kTextNoWrite);
    return;
  }
  std::uint32_t bytesWritten = 0;
  const bool writeDone = ui.writeFile(file, appState.fileText, length, &bytesWritten);
  ui.closeFile(file);
  // Without this the user would take a full disk or a cut file for saved codes.
  if (!writeDone || bytesWritten != length) showFileBox(window, kTextWriteError);
}

void clearCodeText(DialogHandle window) {
  std::memset(appState.fileText, 0, kFileTextSize);
  dialogServices().setItemText(window, kIdCodeField, appState.fileText);
}
