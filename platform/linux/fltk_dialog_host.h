// The dialog services on Linux: an FLTK window built from the control table, message boxes,
// the auto-run timer, the file chooser and POSIX files. Platform events become the dialog's
// messages (WM_INITDIALOG, WM_COMMAND, WM_TIMER) for the dialog procedure.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"
#include "platform/linux/dialog_layout.h"

class Fl_Widget;
class Fl_Window;

using DialogProcedure = std::intptr_t (*)(DialogHandle dialog, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam);

// What kind of FLTK widget stands for a control of the table.
enum class ControlKind { PushButton, CheckBox, RadioButton, GroupBox, Label, LineEdit, CodeEdit };
ControlKind controlKind(const ControlDefinition& control);

class FltkDialogHost : public DialogServices {
 public:
  // procedure receives every message of the window (mainDialogProc in the programs).
  explicit FltkDialogHost(DialogProcedure procedure);
  ~FltkDialogHost() override;
  FltkDialogHost(const FltkDialogHost&) = delete;
  FltkDialogHost& operator=(const FltkDialogHost&) = delete;

  // DialogBoxParamA: openDialog, then the event loop until endDialog, then closeDialog.
  std::intptr_t dialogBox(const char* templateName) override;
  void endDialog(DialogHandle dialog, std::intptr_t result) override;

  std::uint32_t getItemText(DialogHandle dialog, int id, char* buffer, std::int32_t limit) override;
  void setItemText(DialogHandle dialog, int id, const char* text) override;
  void setItemInt(DialogHandle dialog, int id, std::uint32_t value, bool isSigned) override;
  std::int32_t getCheck(DialogHandle dialog, int id) override;
  void setCheck(DialogHandle dialog, int id, std::int32_t state) override;

  std::int32_t messageBox(DialogHandle owner, const char* text, const char* caption,
                          std::uint32_t type) override;
  void setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) override;
  void killTimer(DialogHandle dialog, std::uintptr_t id) override;
  void invalidate(DialogHandle dialog) override;
  bool chooseFile(const FileChooserRequest& request) override;
  void openAndCloseGiveIo() override {}

  FileHandle createFile(const char* path, FileAccess access, FileCreation creation,
                        FileAttributes attributes) override;
  bool readFile(FileHandle file, void* buffer, std::uint32_t size,
                std::uint32_t* bytesRead) override;
  bool writeFile(FileHandle file, const void* data, std::uint32_t size,
                 std::uint32_t* bytesWritten) override;
  void seekToStart(FileHandle file) override;
  void closeFile(FileHandle file) override;

  // The steps of dialogBox, apart, so tests can drive the window between them. openDialog
  // builds the window, delivers WM_INITDIALOG and shows it (unless the dialog already ended);
  // false for an unknown template.
  bool openDialog(const char* templateName);
  void runDialogLoop();
  void closeDialog();

  // Hands one message to the dialog procedure, as the dialog manager would; nothing while no
  // window is open, and nothing but WM_INITDIALOG once the dialog has ended.
  void deliver(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

  DialogHandle dialog() const;  // null while no dialog is open
  Fl_Window* window() const { return window_; }
  // The widget of the control with this id; nullptr for an id the table has no control for,
  // and while no window is built.
  Fl_Widget* control(int id) const;
  Fl_Widget* controlAt(std::size_t index) const { return widgets_[index]; }
  BaseUnits baseUnits() const { return units_; }
  const DialogFont& font() const { return font_; }
  bool ended() const { return ended_; }
  std::intptr_t result() const { return result_; }
  int openBoxes() const { return openBoxes_; }
  // The window of the box opened last and still open, or null.
  Fl_Window* topBox() const { return topBox_; }

  // Lines about the window for tools that drive it from outside ("window", "control", "box",
  // "box-closed", "chosen"); set from ZEKUCODE_WINDOW_LOG by the programs.
  void logTo(const char* path);
  // The main window's X class (WM_CLASS), by which the desktop ties it to its entry.
  void setWindowClass(const char* windowClass) { windowClass_ = windowClass; }

 private:
  struct TimerSlot {
    FltkDialogHost* host = nullptr;
    std::uintptr_t id = 0;
    double seconds = 0;
    bool running = false;
  };
  static constexpr std::size_t kTimerSlots = 4;

  static void onTimer(void* slot);
  void killAllTimers();
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logGeometry();

  friend class MessageBoxRun;

  DialogProcedure procedure_;
  Fl_Window* window_ = nullptr;
  std::array<Fl_Widget*, kControlCount> widgets_{};
  DialogFont font_{};
  BaseUnits units_{};
  bool ended_ = false;
  std::intptr_t result_ = 0;
  int openBoxes_ = 0;
  Fl_Window* topBox_ = nullptr;
  std::array<TimerSlot, kTimerSlots> timers_{};
  std::FILE* log_ = nullptr;
  const char* windowClass_ = "Zekucode";
};
