// An in-memory host for the dialog: controls, scripted message boxes and file chooser, a
// virtual clock for timer 1110, real files. Installs itself as the dialog services.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "front_end/dialog_services.h"
#include "front_end/dialog_template.h"

struct RecordedBox {
  DialogHandle owner;
  std::string text;
  std::string caption;
  std::uint32_t type;
  std::uint64_t openedAtMs;
};

// How the user answers the next message box; whileOpen runs inside its nested loop.
struct BoxReply {
  std::int32_t answer = kAnswerOk;
  std::function<void()> whileOpen;
};

// How the user leaves the next file chooser: with a picked path, a typed one (which gets the
// default extension when it has none), or by cancelling.
struct ChooserReply {
  bool choose = true;
  std::string path;
  std::function<void()> whileOpen;
  bool typed = false;
};

// What the chooser received, copied out of the request.
struct RecordedChooser {
  std::uint32_t structSize;
  DialogHandle owner;
  std::string filter;  // every byte up to and including the NUL that ends the list
  std::uint32_t filterIndex;
  std::string presetFile;
  std::uint32_t maxFile;
  std::string title;
  std::string defaultExtension;
  std::uint32_t flags;
  bool fileIsAppFileName;  // lpstrFile pointed at appState.fileName
};

class HeadlessHost : public DialogServices {
 public:
  // Zeroes appState (a fresh process) and installs this host; the destructor uninstalls it.
  HeadlessHost();
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // The window's handle, as mainDialogProc receives it.
  DialogHandle window() { return &windowTag_; }

  // Runs programEntry (with the file --open names, if any); `session` is the modal loop: it
  // runs after WM_INITDIALOG, and dialogBox returns once it has (or once the dialog ended).
  int runProgram(const char* commandLine, const std::function<void()>& session,
                 const char* fileToOpen = nullptr);
  // The usual start for a test: what programEntry and the dialog manager do up to the end of
  // WM_INITDIALOG; the test then is the message loop.
  void openDialog(const char* commandLine, const char* fileToOpen = nullptr);

  // Delivers one message to mainDialogProc, as the dialog manager does.
  void send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam = 0);
  // A click by the user: AUTORUN toggles, a radio button checks itself and clears the others
  // of its group, then BN_CLICKED goes out. False when the window is disabled by an owned box
  // or the chooser, so the click cannot happen.
  bool click(int id);
  // The user types into an edit field: the text changes and EN_CHANGE goes out.
  bool typeInto(int id, const std::string& text);
  // Esc, or the window's Close command.
  bool pressEscape();

  std::string text(int id) const;
  std::int32_t check(int id) const;
  bool enabled() const { return disabledDepth_ == 0; }
  bool ended() const { return ended_; }
  std::intptr_t endResult() const { return endResult_; }

  // Message boxes: answered from the script in order; an empty script answers OK, or No for
  // a question (counted as unscripted, since a test should have said).
  std::deque<BoxReply> boxScript;
  std::vector<RecordedBox> boxes;
  std::uint32_t unscriptedQuestions = 0;
  int openBoxes() const { return openBoxes_; }

  std::deque<ChooserReply> chooserScript;
  std::vector<RecordedChooser> choosers;
  std::uint32_t unscriptedChoosers = 0;

  // The virtual clock. advance() delivers every tick of timer 1110 that falls due, each at
  // its own time; a tick is one period after the timer was (re)set or after the tick before.
  std::uint64_t now() const { return nowMs_; }
  void advance(std::uint64_t ms);
  bool timerRunning() const;
  std::uint32_t timerPeriod() const;
  std::vector<std::uint64_t> tickTimes;

  // Every service call in order, as short lines ("setItemText 1001 278", "killTimer 1110", ...),
  // for the tests that care about order.
  std::vector<std::string> calls;
  // Calls whose window handle was neither this window nor none where the call allows none.
  std::uint32_t wrongHandleCalls = 0;
  std::uint32_t giveIoSteps = 0;
  // When set, WriteFile writes at most this many bytes and still reports success, as a
  // WriteFile to a pipe or a device may.
  std::int64_t writeFileAcceptsAtMost = -1;
  std::string dialogTemplateShown;

  // DialogServices.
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
  void openAndCloseGiveIo() override;
  FileHandle createFile(const char* path, FileAccess access, FileCreation creation,
                        FileAttributes attributes) override;
  bool readFile(FileHandle file, void* buffer, std::uint32_t size,
                std::uint32_t* bytesRead) override;
  bool writeFile(FileHandle file, const void* data, std::uint32_t size,
                 std::uint32_t* bytesWritten) override;
  void seekToStart(FileHandle file) override;
  void closeFile(FileHandle file) override;

 private:
  struct Control {
    const ControlDefinition* layout;
    std::string text;
    std::int32_t check = kUnchecked;
  };
  struct Timer {
    std::uint32_t periodMs;
    std::uint64_t dueMs;
  };

  void createWindow();
  Control* control(DialogHandle dialog, int id);
  void noteHandle(DialogHandle dialog, bool noneAllowed);

  int windowTag_ = 0;
  bool created_ = false;
  bool ended_ = false;
  std::intptr_t endResult_ = -1;
  int disabledDepth_ = 0;
  int openBoxes_ = 0;
  std::function<void()> session_;
  std::map<int, Control> controls_;
  std::map<std::uintptr_t, Timer> timers_;
  std::uint64_t nowMs_ = 0;
};
