// The headless host: the dialog's controls as strings and check states, message boxes and
// the file chooser answered from scripts, timer 1110 on a virtual clock, POSIX files.
#include "tests/front_end/headless_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "front_end/main_dialog.h"
#include "platform/linux/posix_files.h"

namespace {

constexpr std::uint32_t kNotifyEditChange = 0x0300;  // EN_CHANGE
// The low four bits of a button's style hold its kind as a number, not as separate flags, so they
// are masked and compared as a whole.
constexpr std::uint32_t kButtonTypeMask = 0xF;
// SetTimer clamps the period to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM.
constexpr std::uint32_t kTimerMinimumMs = 10;
constexpr std::uint32_t kTimerMaximumMs = 0x7FFFFFFF;

// These words go into the call log, and tests compare that text, so changing a word changes what
// they must expect.
const char* accessName(FileAccess access) {
  return access == FileAccess::Read ? "read" : "write";
}
const char* creationName(FileCreation creation) {
  return creation == FileCreation::OpenExisting ? "openExisting" : "createAlways";
}
const char* attributesName(FileAttributes attributes) {
  return attributes == FileAttributes::ReadOnly ? "readOnly" : "normal";
}

// What GetOpenFileNameA does with a name typed without an extension.
std::string withDefaultExtension(const std::string& path, const char* defaultExtension) {
  if (defaultExtension == nullptr || *defaultExtension == '\0') return path;
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Any dot in the last path component counts as an extension, so only names without one are
  // completed. A dot in a folder name does not count.
  if (base.empty() || base.find('.') != std::string::npos) return path;
  // At most three characters are appended: "/tmp/codes" with the default "text" becomes
  // "/tmp/codes.tex".
  return path + "." + std::string(defaultExtension).substr(0, 3);
}

}  // namespace

// Zeroing appState makes each host start like a freshly loaded program. The host created last is
// the one that receives the dialog calls.
HeadlessHost::HeadlessHost() {
  std::memset(static_cast<void*>(&appState), 0, sizeof appState);
  useDialogServices(this);
}

// The registration is cleared even if an older host is still alive; that one is not put back.
HeadlessHost::~HeadlessHost() {
  useDialogServices(nullptr);
}

// The session is kept in a member because it runs deep inside programEntry, when that calls
// dialogBox. It is dropped afterwards so that a later openDialog does not run it again.
int HeadlessHost::runProgram(const char* commandLine, const std::function<void()>& session,
                             const char* fileToOpen) {
  session_ = session;
  const int result = programEntry(commandLine, fileToOpen);
  session_ = nullptr;
  return result;
}

// Without a session dialogBox returns right after the init message and the window stays open.
// Tests then drive it with click, typeInto and advance after the program entry has returned.
void HeadlessHost::openDialog(const char* commandLine, const char* fileToOpen) {
  runProgram(commandLine, nullptr, fileToOpen);
}

// Resets the controls, the timers and the result, but not the call log, the recorded boxes or the
// virtual clock, which run on across several dialogs.
void HeadlessHost::createWindow() {
  controls_.clear();
  for (const ControlDefinition& layout : kDialogControls) {
    if (layout.id == kIdUnaddressed) continue;
    // The pointer into kDialogControls is kept because click derives the control's place in the
    // template from it.
    controls_[layout.id] = Control{&layout, layout.text, kUnchecked};
  }
  timers_.clear();
  created_ = true;
  ended_ = false;
  // This stays the result of dialogBox if endDialog is not called before it returns.
  endResult_ = -1;
}

// Calls the dialog procedure directly, so the message is fully handled on return. Before creation
// and after endDialog messages are dropped.
void HeadlessHost::send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!created_ || ended_) return;
  mainDialogProc(window(), message, wParam, lParam);
}

// Returns false where a user could not click. The check state changes before the command message
// goes out, so the handler already reads the new state.
bool HeadlessHost::click(int id) {
  if (!created_ || ended_ || !enabled()) return false;
  auto found = controls_.find(id);
  if (found == controls_.end()) return false;
  Control& clicked = found->second;
  const std::uint32_t buttonType = clicked.layout->style & kButtonTypeMask;
  if (clicked.layout->controlClass == ControlClass::Button && buttonType == kBsAutoCheckBox) {
    clicked.check = clicked.check == kChecked ? kUnchecked : kChecked;
  } else if (clicked.layout->controlClass == ControlClass::Button &&
             buttonType == kBsAutoRadioButton) {
    // The group runs from the control with WS_GROUP before it to the next one with WS_GROUP.
    const auto at = static_cast<std::size_t>(clicked.layout - kDialogControls.data());
    // Finds the half-open range of the group. With WS_GROUP on entries 4 and 7 only, a click on
    // entry 5 gives first 4 and last 7, so entries 4 to 6 belong together.
    std::size_t first = at;
    while (first > 0 && (kDialogControls[first].style & kWsGroup) == 0) --first;
    std::size_t last = at + 1;
    while (last < kDialogControls.size() && (kDialogControls[last].style & kWsGroup) == 0) ++last;
    for (std::size_t i = first; i < last; ++i) {
      const ControlDefinition& member = kDialogControls[i];
      // Other controls may stand between the radio buttons of a group; they are left alone.
      if (member.controlClass == ControlClass::Button &&
          (member.style & kButtonTypeMask) == kBsAutoRadioButton) {
        controls_[member.id].check = kUnchecked;
      }
    }
    // Must follow the loop, which has just unchecked this button along with the others.
    clicked.check = kChecked;
  } else if (clicked.layout->controlClass != ControlClass::Button) {
    return false;
  }
  // The notification code for a click is 0, so wParam is just the control id.
  send(kMsgCommand, static_cast<std::uintptr_t>(id));
  return true;
}

// Replaces the whole text at once and sends a single change message, however long the text is.
// Read-only fields and controls that are not edit fields refuse.
bool HeadlessHost::typeInto(int id, const std::string& newText) {
  if (!created_ || ended_ || !enabled()) return false;
  auto found = controls_.find(id);
  if (found == controls_.end() || found->second.layout->controlClass != ControlClass::Edit) {
    return false;
  }
  if ((found->second.layout->style & kEsReadOnly) != 0) return false;
  found->second.text = newText;
  // The notification goes into the high word and the id into the low word: id 1000 gives
  // 0x030003E8.
  send(kMsgCommand,
       (static_cast<std::uintptr_t>(kNotifyEditChange) << 16) | static_cast<std::uintptr_t>(id));
  return true;
}

// Escape arrives as the cancel command; no control with that id has to exist.
bool HeadlessHost::pressEscape() {
  if (!created_ || ended_ || !enabled()) return false;
  send(kMsgCommand, static_cast<std::uintptr_t>(kIdCancel));
  return true;
}

std::string HeadlessHost::text(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? std::string() : found->second.text;
}

std::int32_t HeadlessHost::check(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? kUnchecked : found->second.check;
}

// Wrong handles are counted, not reported at once, so a test can check the total at its end. A
// null handle passes only where a box or chooser may have no owner.
void HeadlessHost::noteHandle(DialogHandle dialog, bool noneAllowed) {
  if (dialog == window()) return;
  if (dialog == nullptr && noneAllowed) return;
  ++wrongHandleCalls;
}

HeadlessHost::Control* HeadlessHost::control(DialogHandle dialog, int id) {
  noteHandle(dialog, false);
  if (dialog != window()) return nullptr;
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : &found->second;
}

// Sends the init message first, then runs the session unless initialization already ended the
// dialog. There is no message loop, so without a session it returns with the window still open.
std::intptr_t HeadlessHost::dialogBox(const char* templateName) {
  calls.push_back(std::string("dialogBox ") + templateName);
  dialogTemplateShown = templateName;
  createWindow();
  send(kMsgInitDialog, 0, 0);
  if (session_ && !ended_) session_();
  return endResult_;
}

// After this, send drops messages and click, typeInto and pressEscape return false. The texts and
// check states stay readable.
void HeadlessHost::endDialog(DialogHandle dialog, std::intptr_t result) {
  noteHandle(dialog, false);
  calls.push_back("endDialog " + std::to_string(result));
  ended_ = true;
  endResult_ = result;
  // The auto-run timer goes with the window.
  timers_.clear();
}

std::uint32_t HeadlessHost::getItemText(DialogHandle dialog, int id, char* buffer,
                                        std::int32_t limit) {
  calls.push_back("getItemText " + std::to_string(id) + " " + std::to_string(limit));
  // With no room even for the terminator the buffer is left untouched.
  if (limit <= 0) return 0;
  Control* found = control(dialog, id);
  const std::string empty;
  const std::string& source = found != nullptr ? found->text : empty;
  // The limit counts the terminating zero: "12345" with limit 4 is cut to "123" and 3 is returned.
  // An unknown control gives an empty string.
  const std::size_t count =
      std::min(source.size(), static_cast<std::size_t>(limit) - static_cast<std::size_t>(1));
  std::memcpy(buffer, source.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

// Sends no change message; in this host only typeInto does.
void HeadlessHost::setItemText(DialogHandle dialog, int id, const char* newText) {
  calls.push_back("setItemText " + std::to_string(id) + " " + newText);
  if (Control* found = control(dialog, id)) found->text = newText;
}

void HeadlessHost::setItemInt(DialogHandle dialog, int id, std::uint32_t value, bool isSigned) {
  // The same bits can read differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
  const std::string shown =
      isSigned ? std::to_string(static_cast<std::int32_t>(value)) : std::to_string(value);
  calls.push_back("setItemInt " + std::to_string(id) + " " + shown +
                  (isSigned ? " signed" : " unsigned"));
  if (Control* found = control(dialog, id)) found->text = shown;
}

std::int32_t HeadlessHost::getCheck(DialogHandle dialog, int id) {
  calls.push_back("getCheck " + std::to_string(id));
  Control* found = control(dialog, id);
  return found != nullptr ? found->check : kUnchecked;
}

void HeadlessHost::setCheck(DialogHandle dialog, int id, std::int32_t state) {
  calls.push_back("setCheck " + std::to_string(id) + " " + std::to_string(state));
  // BM_SETCHECK touches this button alone, radio or not.
  if (Control* found = control(dialog, id)) found->check = state;
}

std::int32_t HeadlessHost::messageBox(DialogHandle owner, const char* boxText, const char* caption,
                                      std::uint32_t type) {
  noteHandle(owner, true);
  calls.push_back(std::string("messageBox ") + (owner == nullptr ? "none" : "dialog") + " " +
                  boxText);
  // Recorded before the scripted action runs, so that action already finds its own box here, with
  // the virtual time it appeared.
  boxes.push_back(RecordedBox{owner, boxText, caption, type, nowMs_});

  BoxReply reply;
  if (!boxScript.empty()) {
    // The entry is taken off the script before its action runs, because the action may open
    // another box, which then gets the next entry.
    reply = std::move(boxScript.front());
    boxScript.pop_front();
  } else if (type == kBoxYesNo) {
    // An unexpected question is answered with No and counted, so the run goes on and the test can
    // still notice it.
    ++unscriptedQuestions;
    reply.answer = kAnswerNo;
  }
  // An OK box has one possible answer, whatever the script says, yet it has used up a script entry
  // like any other box.
  if (type == kBoxOk) reply.answer = kAnswerOk;

  // An owned box disables its owner; one with no owner leaves the dialog usable.
  const bool owned = owner != nullptr;
  ++openBoxes_;
  // A depth and not a flag, because boxes can nest: the dialog becomes usable again only when the
  // outermost owned one closes.
  if (owned) ++disabledDepth_;
  if (reply.whileOpen) reply.whileOpen();
  if (owned) --disabledDepth_;
  --openBoxes_;
  return reply.answer;
}

void HeadlessHost::setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) {
  noteHandle(dialog, false);
  calls.push_back("setTimer " + std::to_string(id) + " " + std::to_string(periodMs));
  if (dialog != window() || ended_) return;
  // A period of 0 becomes 10 ms, so advance cannot fire endlessly without the clock moving.
  const std::uint32_t period = std::clamp(periodMs, kTimerMinimumMs, kTimerMaximumMs);
  // Setting a timer that already runs replaces it and starts its period anew.
  timers_[id] = Timer{period, nowMs_ + period};
}

void HeadlessHost::killTimer(DialogHandle dialog, std::uintptr_t id) {
  noteHandle(dialog, false);
  calls.push_back("killTimer " + std::to_string(id));
  if (dialog != window()) return;
  timers_.erase(id);
}

bool HeadlessHost::timerRunning() const {
  return timers_.count(kAutoRunTimerId) != 0;
}

std::uint32_t HeadlessHost::timerPeriod() const {
  auto found = timers_.find(kAutoRunTimerId);
  return found == timers_.end() ? 0 : found->second.periodMs;
}

// Fires timers in order of due time up to the target. A 100 ms timer just set and advance(250)
// give ticks at 100 and 200; the next is due at 300. The search starts over after each tick
// because the handler may set or kill timers.
void HeadlessHost::advance(std::uint64_t ms) {
  const std::uint64_t target = nowMs_ + ms;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.dueMs <= target &&
          (due == timers_.end() || it->second.dueMs < due->second.dueMs)) {
        due = it;
      }
    }
    if (due == timers_.end() || ended_) break;
    // A handler can call advance itself through a box action, so a due time may already have
    // passed; the clock must not go back.
    nowMs_ = std::max(nowMs_, due->second.dueMs);
    // Counted from now, so missed ticks are not made up: a 1000 ms timer fired late at 3500 is
    // next due at 4500. This and the copy of the id come before send, since the handler may erase
    // the timer.
    due->second.dueMs = nowMs_ + due->second.periodMs;
    const std::uintptr_t id = due->first;
    if (id == kAutoRunTimerId) tickTimes.push_back(nowMs_);
    send(kMsgTimer, id);
  }
  // A nested advance may have moved the clock beyond this target already.
  nowMs_ = std::max(nowMs_, target);
}

void HeadlessHost::invalidate(DialogHandle dialog) {
  noteHandle(dialog, false);
  calls.push_back("invalidate");
}

bool HeadlessHost::chooseFile(const FileChooserRequest& request) {
  noteHandle(request.owner, true);
  RecordedChooser seen{};
  seen.structSize = request.structSize;
  seen.owner = request.owner;
  if (request.filter != nullptr) {
    // The filter is a list of strings closed by an empty one, so the end is two zeros in a row.
    // Both are copied along: "A\0B\0\0" gives size 3 and five characters.
    std::size_t size = 0;
    while (request.filter[size] != '\0' || request.filter[size + 1] != '\0') ++size;
    seen.filter.assign(request.filter, size + 2);
  }
  seen.filterIndex = request.filterIndex;
  seen.presetFile = request.file != nullptr ? request.file : "";
  seen.maxFile = request.maxFile;
  seen.title = request.title != nullptr ? request.title : "";
  seen.defaultExtension = request.defaultExtension != nullptr ? request.defaultExtension : "";
  seen.flags = request.flags;
  // Compares the addresses, not the texts: it tells whether the request hands over the
  // application's own name buffer.
  seen.fileIsAppFileName = request.file == appState.fileName;
  choosers.push_back(seen);
  calls.push_back("chooseFile " + std::to_string(request.flags));

  if (chooserScript.empty()) {
    // A chooser without a script entry behaves like a cancelled one and is counted.
    ++unscriptedChoosers;
    return false;
  }
  ChooserReply reply = std::move(chooserScript.front());
  chooserScript.pop_front();

  const bool owned = request.owner != nullptr;
  if (owned) ++disabledDepth_;
  // Runs while the chooser counts as open, so with an owner the dialog refuses clicks and typing
  // during it.
  if (reply.whileOpen) reply.whileOpen();
  if (owned) --disabledDepth_;
  if (!reply.choose) return false;

  // Only a typed name gets the default extension; a name picked from the list is used as it is.
  const std::string path =
      reply.typed ? withDefaultExtension(reply.path, request.defaultExtension) : reply.path;
  struct stat existing {};
  // Checked after the extension was added, so the completed name is the one that must exist.
  if ((request.flags & kChooserFileMustExist) != 0 && ::stat(path.c_str(), &existing) != 0) {
    // The dialog refuses the name itself; the user then gives up.
    calls.push_back("chooser refused " + path);
    return false;
  }
  // maxFile includes the terminating zero, so a buffer of 260 takes a path of up to 259
  // characters. A longer one leaves the buffer unchanged.
  if (path.size() + 1 > request.maxFile) return false;  // FNERR_BUFFERTOOSMALL
  std::memcpy(request.file, path.c_str(), path.size() + 1);
  return true;
}

void HeadlessHost::openAndCloseGiveIo() {
  ++giveIoSteps;
  calls.push_back("giveIo");
}

FileHandle HeadlessHost::createFile(const char* path, FileAccess access, FileCreation creation,
                                    FileAttributes attributes) {
  // The file is opened before the call is logged, because the log line ends with the outcome.
  const FileHandle file = posixCreateFile(path, access, creation, attributes);
  calls.push_back(std::string("createFile ") + accessName(access) + " " + creationName(creation) +
                  " " + attributesName(attributes) + (file == kInvalidFile ? " failed" : " ok"));
  return file;
}

bool HeadlessHost::readFile(FileHandle file, void* buffer, std::uint32_t size,
                            std::uint32_t* bytesRead) {
  // Logs the size asked for, not the number of bytes that arrive.
  calls.push_back("readFile " + std::to_string(size));
  return posixReadFile(file, buffer, size, bytesRead);
}

bool HeadlessHost::writeFile(FileHandle file, const void* data, std::uint32_t size,
                             std::uint32_t* bytesWritten) {
  calls.push_back("writeFile " + std::to_string(size));
  // Imitates a disk that fills up. With a limit of 100, a write of 256 stores at most 100 bytes
  // and still returns true, so only bytesWritten reveals the shortage. A negative limit switches
  // this off.
  if (writeFileAcceptsAtMost >= 0 && size > writeFileAcceptsAtMost) {
    posixWriteFile(file, data, static_cast<std::uint32_t>(writeFileAcceptsAtMost), bytesWritten);
    return true;
  }
  return posixWriteFile(file, data, size, bytesWritten);
}

void HeadlessHost::seekToStart(FileHandle file) {
  calls.push_back("seekToStart");
  posixSeekToStart(file);
}

void HeadlessHost::closeFile(FileHandle file) {
  // Closing an invalid handle gets its own log text, so tests can tell it from a real close.
  calls.push_back(file == kInvalidFile ? "closeFile invalid" : "closeFile");
  posixCloseFile(file);
}
