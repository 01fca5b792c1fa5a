// The FLTK host: the window from the control table, the dialog's messages, the control texts
// and checks, the timer, the chooser and the file services.
#include "platform/linux/fltk_dialog_host.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "front_end/main_dialog.h"
#include "platform/linux/code_editor.h"
#include "platform/linux/code_file_chooser.h"
#include "platform/linux/dialog_widgets.h"
#include "platform/linux/file_chooser.h"
#include "platform/linux/message_box.h"
#include "platform/linux/posix_files.h"
#include "platform/linux/text_conversion.h"
#include "platform/linux/window_icon.h"

namespace {

// The main window: Enter that no control takes presses the default button (IDOK); Esc and the
// window's Close come through the window callback as IDCANCEL.
class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(FltkDialogHost& host, int x, int y, int w, int h, const char* caption)
      : Fl_Double_Window(x, y, w, h, caption), host_(host) {}

  int handle(int event) override {
    // FLTK sends FL_SHORTCUT only after the key was refused as a keyboard event, so a focused
    // PushButton gets Enter first and presses itself instead of the default button.
    if (event == FL_SHORTCUT && isEnterKey(Fl::event_key()) && !hasModifier()) {
      host_.deliver(kMsgCommand, static_cast<std::uintptr_t>(kIdCodeSet), 0);
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }

 private:
  // The host owns this window and deletes it in closeDialog, which its destructor also calls, so
  // the reference outlives the window.
  FltkDialogHost& host_;
};

struct ControlBinding {
  FltkDialogHost* host;
  int id;
};
// FLTK callbacks carry a single pointer, so each control is given the address of its entry here.
// The array has the order of kDialogControls and is shared by the process: its entries belong to
// the dialog opened last.
std::array<ControlBinding, kControlCount> bindings;

// A button click is BN_CLICKED (0) in the high word; a change of an edit field EN_CHANGE.
constexpr std::uintptr_t kNotifyClicked = 0x0000;
constexpr std::uintptr_t kNotifyChange = 0x0300;

void onButton(Fl_Widget*, void* data) {
  auto* binding = static_cast<ControlBinding*>(data);
  // The notification goes in the high word and the control id in the low word, as in WM_COMMAND.
  // An edit change for id 1001 (0x3E9) arrives as 0x030003E9.
  binding->host->deliver(kMsgCommand,
                         kNotifyClicked << 16 | static_cast<std::uintptr_t>(binding->id), 0);
}

void onEditChange(Fl_Widget*, void* data) {
  auto* binding = static_cast<ControlBinding*>(data);
  binding->host->deliver(kMsgCommand,
                         kNotifyChange << 16 | static_cast<std::uintptr_t>(binding->id), 0);
}

void onWindowClose(Fl_Widget*, void* data) {
  static_cast<FltkDialogHost*>(data)->deliver(kMsgCommand, static_cast<std::uintptr_t>(kIdCancel),
                                              0);
}

// The table position of the control with this id; kControlCount for none.
std::size_t controlIndex(int id) {
  // The subtraction is valid only because findControl points into kDialogControls. The resulting
  // index also serves widgets_ and bindings.
  const ControlDefinition* control = findControl(id);
  return control != nullptr ? static_cast<std::size_t>(control - kDialogControls.data())
                            : kControlCount;
}

}  // namespace

ControlKind controlKind(const ControlDefinition& control) {
  // The low four bits hold one button type as a number, so they are compared whole and not tested
  // as separate flags.
  const std::uint32_t buttonStyle = control.style & 0xFu;
  switch (control.controlClass) {
    case ControlClass::Button:
      if (buttonStyle == kBsAutoCheckBox) return ControlKind::CheckBox;
      if (buttonStyle == kBsAutoRadioButton) return ControlKind::RadioButton;
      if (buttonStyle == kBsGroupBox) return ControlKind::GroupBox;
      return ControlKind::PushButton;
    case ControlClass::Edit:
      return (control.style & kEsMultiLine) != 0 ? ControlKind::CodeEdit : ControlKind::LineEdit;
    case ControlClass::Static:
      return ControlKind::Label;
  }
  return ControlKind::Label;
}

// onTimer receives nothing but its slot, so each slot needs the way back to the host. The host
// must therefore stay at the same address while timers can run.
FltkDialogHost::FltkDialogHost(DialogProcedure procedure) : procedure_(procedure) {
  for (TimerSlot& slot : timers_) slot.host = this;
}

// The dialog goes first, which removes the timeouts that point into this object, and the log stays
// usable until that is done.
FltkDialogHost::~FltkDialogHost() {
  closeDialog();
  if (log_ != nullptr) std::fclose(log_);
}

// A null or empty path turns logging off. If the file cannot be opened log_ is null as well, and
// log() then does nothing.
void FltkDialogHost::logTo(const char* path) {
  if (log_ != nullptr) std::fclose(log_);
  log_ = path != nullptr && path[0] != '\0' ? std::fopen(path, "w") : nullptr;
}

void FltkDialogHost::log(const char* format, ...) {
  if (log_ == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log_, format, arguments);
  va_end(arguments);
  std::fputc('\n', log_);
  // Flushed after each line so that the log is complete up to the last event even if the program
  // stops abruptly.
  std::fflush(log_);
}

void FltkDialogHost::logGeometry() {
  // Where the client area really is: a window manager, or FLTK's room for a frame when there
  // is none, may have moved it from the 0,0 asked for.
  int rootX = 0;
  int rootY = 0;
  Window child;
  // Needs the X window to exist, so logGeometry may only be called after show().
  XTranslateCoordinates(fl_display, fl_xid(window_), RootWindow(fl_display, fl_screen), 0, 0,
                        &rootX, &rootY, &child);
  log("window %d %d %d %d", rootX, rootY, window_->w(), window_->h());
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const Fl_Widget* widget = widgets_[i];
    log("control %zu %d %d %d %d %d %s", i + 1, kDialogControls[i].id, widget->x(), widget->y(),
        widget->w(), widget->h(), kDialogControls[i].text);
  }
}

DialogHandle FltkDialogHost::dialog() const {
  return window_;
}

// Gives null for an unknown id and also while no dialog is open, since closeDialog empties
// widgets_. The item functions rely on that when both the handle and window_ are null.
Fl_Widget* FltkDialogHost::control(int id) const {
  std::size_t index = controlIndex(id);
  return index < kControlCount ? widgets_[index] : nullptr;
}

// Returns -1 when the template name is not the known one. endDialog merely hides the window, so it
// is deleted here, after the loop has returned.
std::intptr_t FltkDialogHost::dialogBox(const char* templateName) {
  if (!openDialog(templateName)) return -1;
  runDialogLoop();
  std::intptr_t result = result_;
  closeDialog();
  return result;
}

bool FltkDialogHost::openDialog(const char* templateName) {
  if (templateName == nullptr || std::strcmp(templateName, kDialogTemplate.name) != 0) {
    return false;
  }
  closeDialog();
  // Must be reset before the init message goes out, because setTimer and endDialog ignore calls
  // while ended_ is set.
  ended_ = false;
  result_ = 0;

  fl_open_display();
  font_ = chooseDialogFont(kDialogTemplate.fontPointSize);
  // The font has to be chosen and measured before any rectangle is computed, as the window and all
  // controls are scaled by these units.
  units_ = measureBaseUnits(font_);

  PixelRect area = dialogRect(kDialogTemplate, units_);
  // Constructing the window makes it FLTK's current group, so the widgets created below become its
  // children and are deleted with it.
  window_ = new DialogWindow(*this, area.x, area.y, area.w, area.h, kDialogTemplate.caption);
  window_->xclass(windowClass_);
  setWindowIcon(*window_);
  window_->callback(onWindowClose, this);

  for (std::size_t i = 0; i < kControlCount; ++i) {
    const ControlDefinition& entry = kDialogControls[i];
    PixelRect r = controlRect(entry, units_);
    Fl_Widget* widget = nullptr;
    switch (controlKind(entry)) {
      case ControlKind::PushButton:
        widget = new PushButton(r.x, r.y, r.w, r.h);
        break;
      case ControlKind::CheckBox:
        widget = new Fl_Check_Button(r.x, r.y, r.w, r.h);
        break;
      case ControlKind::RadioButton: {
        auto* radio = new Fl_Round_Button(r.x, r.y, r.w, r.h);
        // This type makes a click switch off the other radio buttons of the same parent. All
        // controls sit directly in the window, so its radio buttons form a single group.
        radio->type(FL_RADIO_BUTTON);
        widget = radio;
        break;
      }
      case ControlKind::GroupBox:
        widget = new GroupFrame(r.x, r.y, r.w, r.h);
        break;
      case ControlKind::Label: {
        auto* label = new Fl_Box(FL_NO_BOX, r.x, r.y, r.w, r.h, nullptr);
        label->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        widget = label;
        break;
      }
      case ControlKind::LineEdit: {
        auto* input = new Fl_Input(r.x, r.y, r.w, r.h);
        input->textfont(font_.face);
        input->textsize(font_.pixelSize);
        if ((entry.style & kEsReadOnly) != 0) {
          input->readonly(1);
          input->color(FL_BACKGROUND_COLOR);
        }
        widget = input;
        break;
      }
      case ControlKind::CodeEdit: {
        auto* editor = new CodeEditor(r.x, r.y, r.w, r.h);
        editor->useFonts(font_.face, font_.pixelSize, font_.markFace);
        widget = editor;
        break;
      }
    }
    widget->labelfont(font_.face);
    widget->labelsize(font_.pixelSize);
    if (entry.text != nullptr && entry.text[0] != '\0') widget->copy_label(entry.text);
    // Without the tab stop style the widget is left out of keyboard navigation.
    if ((entry.style & kWsTabStop) == 0) widget->clear_visible_focus();
    if (entry.id != kIdUnaddressed) {
      bindings[i] = {this, entry.id};
      if (entry.controlClass == ControlClass::Edit) {
        widget->callback(onEditChange, &bindings[i]);
        // Reports each edit as it happens, not just when the field loses the focus.
        widget->when(FL_WHEN_CHANGED);
      } else {
        widget->callback(onButton, &bindings[i]);
      }
    }
    widgets_[i] = widget;
  }
  // Ends the window's turn as current group; otherwise widgets created later elsewhere would be
  // added to it.
  window_->end();
  // Equal minimum and maximum sizes keep the user from resizing a layout that is computed once.
  window_->size_range(area.w, area.h, area.w, area.h);

  // Sent while the window is still hidden, so the procedure can fill in texts and checks before
  // anything is seen. If it ends the dialog here, the window is never shown, yet the open counts
  // as successful and dialogBox returns the result given.
  deliver(kMsgInitDialog, 0, 0);
  if (!ended_) {
    window_->show();
    Fl::flush();
    logGeometry();
  }
  return true;
}

// The wait is limited to kLoopWakeSeconds, so the conditions are looked at again even when no
// event arrives.
void FltkDialogHost::runDialogLoop() {
  while (!ended_ && window_ != nullptr) Fl::wait(kLoopWakeSeconds);
}

// May be called with no dialog open or several times in a row; openDialog, dialogBox and the
// destructor all use it.
void FltkDialogHost::closeDialog() {
  killAllTimers();
  if (window_ == nullptr) return;
  window_->hide();
  delete window_;  // and its controls
  window_ = nullptr;
  // The widgets were deleted with the window, so the old pointers must not be reachable through
  // control().
  widgets_.fill(nullptr);
  Fl::flush();
}

// The first result counts; a second call, or one with another handle, is ignored. This usually
// runs inside a callback of one of the window's widgets, which is why the window is hidden here
// and not deleted.
void FltkDialogHost::endDialog(DialogHandle dialog, std::intptr_t result) {
  if (dialog != window_ || window_ == nullptr || ended_) return;
  ended_ = true;
  result_ = result;
  // A timer dies with its window; the window itself goes once the loops have unwound.
  killAllTimers();
  window_->hide();
}

void FltkDialogHost::deliver(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // After endDialog, clicks, edits and ticks that still arrive are dropped, so the procedure does
  // not act on a finished dialog.
  if (window_ == nullptr || (ended_ && message != kMsgInitDialog)) return;
  procedure_(window_, message, wParam, lParam);
}

std::uint32_t FltkDialogHost::getItemText(DialogHandle dialog, int id, char* buffer,
                                          std::int32_t limit) {
  Fl_Widget* widget = dialog == window_ ? control(id) : nullptr;
  // A foreign handle or an unknown id reads as empty text, so the caller's buffer is still handled
  // by copyLimited.
  if (widget == nullptr) return copyLimited("", buffer, limit);
  // The kind decides which cast is valid, so these switches must agree with the widget classes
  // that openDialog creates.
  switch (controlKind(kDialogControls[controlIndex(id)])) {
    case ControlKind::CodeEdit:
      return copyLimited(static_cast<CodeEditor*>(widget)->bytes().c_str(), buffer, limit);
    case ControlKind::LineEdit:
      return copyLimited(static_cast<Fl_Input*>(widget)->value(), buffer, limit);
    default:
      return copyLimited(widget->label() != nullptr ? widget->label() : "", buffer, limit);
  }
}

void FltkDialogHost::setItemText(DialogHandle dialog, int id, const char* text) {
  Fl_Widget* widget = dialog == window_ ? control(id) : nullptr;
  if (widget == nullptr) return;
  if (text == nullptr) text = "";
  switch (controlKind(kDialogControls[controlIndex(id)])) {
    case ControlKind::CodeEdit:
      static_cast<CodeEditor*>(widget)->setBytes(text);
      break;
    case ControlKind::LineEdit:
      // Setting the value from code does not run the widget's callback, so no change notification
      // reaches the procedure from this.
      static_cast<Fl_Input*>(widget)->value(text);
      break;
    default:
      widget->copy_label(text);
      widget->redraw();
      break;
  }
}

void FltkDialogHost::setItemInt(DialogHandle dialog, int id, std::uint32_t value, bool isSigned) {
  // The longest result, -2147483648, needs 12 bytes with its NUL. The value 0xFFFFFFFF is written
  // as -1 when signed and as 4294967295 otherwise.
  char text[16];
  if (isSigned) {
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  setItemText(dialog, id, text);
}

std::int32_t FltkDialogHost::getCheck(DialogHandle dialog, int id) {
  Fl_Widget* widget = dialog == window_ ? control(id) : nullptr;
  if (widget == nullptr) return kUnchecked;
  ControlKind kind = controlKind(kDialogControls[controlIndex(id)]);
  // Check boxes and round buttons both derive from Fl_Button, which the cast below depends on. Any
  // other control reads as unchecked.
  if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton) return kUnchecked;
  return static_cast<Fl_Button*>(widget)->value() != 0 ? kChecked : kUnchecked;
}

void FltkDialogHost::setCheck(DialogHandle dialog, int id, std::int32_t state) {
  Fl_Widget* widget = dialog == window_ ? control(id) : nullptr;
  if (widget == nullptr) return;
  ControlKind kind = controlKind(kDialogControls[controlIndex(id)]);
  if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton) return;
  // BM_SETCHECK sets this button only; the others of the group keep their state.
  static_cast<Fl_Button*>(widget)->value(state == kChecked ? 1 : 0);
}

std::int32_t FltkDialogHost::messageBox(DialogHandle owner, const char* text, const char* caption,
                                        std::uint32_t type) {
  fl_open_display();
  // Before a dialog is open nothing has set the font, so it is measured here. With an open dialog
  // its own font and units are kept.
  if (window_ == nullptr) {
    font_ = chooseDialogFont(kDialogTemplate.fontPointSize);
    units_ = measureBaseUnits(font_);
  }
  return runMessageBox(*this, owner != nullptr && owner == window_, text, caption, type);
}

void FltkDialogHost::onTimer(void* data) {
  auto* slot = static_cast<TimerSlot*>(data);
  // Re-armed before the message goes out, so that a kill or a new period set while handling
  // it is what stays.
  Fl::repeat_timeout(slot->seconds, onTimer, data);
  // Comes last because the procedure may kill this timer or end the dialog, and the slot is not
  // touched afterwards.
  slot->host->deliver(kMsgTimer, slot->id, 0);
}

void FltkDialogHost::setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) {
  if (dialog != window_ || window_ == nullptr || ended_) return;
  TimerSlot* slot = nullptr;
  // A running timer with the same id is reused first; only if there is none does the next loop
  // take the first free slot. One id therefore never occupies two slots.
  for (TimerSlot& candidate : timers_) {
    if (candidate.running && candidate.id == id) slot = &candidate;
  }
  for (TimerSlot& candidate : timers_) {
    if (slot == nullptr && !candidate.running) slot = &candidate;
  }
  // With every slot in use the request is dropped without notice to the caller.
  if (slot == nullptr) return;
  // Setting a running timer again starts its period afresh.
  Fl::remove_timeout(onTimer, slot);
  slot->id = id;
  // Dividing by a floating-point 1000 keeps fractions of a second: 250 ms becomes 0.25.
  slot->seconds = periodMs / 1000.0;
  slot->running = true;
  Fl::add_timeout(slot->seconds, onTimer, slot);
}

void FltkDialogHost::killTimer(DialogHandle dialog, std::uintptr_t id) {
  if (dialog != window_) return;
  for (TimerSlot& slot : timers_) {
    if (slot.running && slot.id == id) {
      Fl::remove_timeout(onTimer, &slot);
      slot.running = false;
    }
  }
}

void FltkDialogHost::killAllTimers() {
  for (TimerSlot& slot : timers_) {
    // Idle slots are included, as removing a timeout that is not pending does nothing.
    Fl::remove_timeout(onTimer, &slot);
    slot.running = false;
  }
}

void FltkDialogHost::invalidate(DialogHandle dialog) {
  if (dialog == window_ && window_ != nullptr) window_->redraw();
}

bool FltkDialogHost::chooseFile(const FileChooserRequest& request) {
  ChooserSettings settings{};
  settings.title = request.title;
  settings.filters = fltkFilterList(request.filter);
  // nFilterIndex 0 (no custom filter) and 1 both mean the first pair.
  settings.filterIndex = request.filterIndex > 0 ? static_cast<int>(request.filterIndex) - 1 : 0;
  settings.preset = request.file != nullptr ? request.file : "";
  // Without must-exist the Open dialog takes a new name.
  settings.existingOnly = (request.flags & kChooserFileMustExist) != 0;
  settings.owner = request.owner != nullptr && request.owner == window_ ? window_ : nullptr;
  // Decided once before the loop, so a retry after a missing file shows the same kind of chooser.
  const bool onDesktop = desktopChooserAvailable();
  for (;;) {
    std::string chosen = onDesktop ? runDesktopChooser(settings) : runFltkChooser(settings);
    if (chosen.empty()) return false;
    // The extension is added before the existence test, so with the default "cod" a typed "prog"
    // is looked up as "prog.cod", unless only "prog" exists.
    chosen = withDefaultExtension(chosen, request.defaultExtension);
    if (settings.existingOnly && !isExistingFile(chosen)) {
      std::string message = chosen + "\nFile not found.";
      messageBox(request.owner, message.c_str(), request.title, kBoxOk);
      // The next round opens with the rejected path filled in, so the user can correct it.
      // Cancelling is the way out of the loop.
      settings.preset = chosen;
      continue;
    }
    // The path must fit the caller's buffer with its NUL, or the dialog fails.
    if (request.file == nullptr || chosen.size() + 1 > request.maxFile) return false;
    // request.file is both the preset and the result. It is overwritten only here, so a cancelled
    // or failed choice leaves the caller's old path in place.
    std::memcpy(request.file, chosen.c_str(), chosen.size() + 1);
    log("chosen %s", chosen.c_str());
    return true;
  }
}

FileHandle FltkDialogHost::createFile(const char* path, FileAccess access, FileCreation creation,
                                      FileAttributes attributes) {
  // CreateFileA opens no directory (without backup semantics); open(2) would, for reading.
  std::error_code error;
  // With an error code passed in, is_directory answers false instead of throwing, so a path that
  // does not exist goes on to posixCreateFile, which may have to create it.
  if (path == nullptr || std::filesystem::is_directory(path, error)) return kInvalidFile;
  return posixCreateFile(path, access, creation, attributes);
}

// Handles come from posixCreateFile, so this and the following file calls hand them on unchanged
// and keep no state in the host.
bool FltkDialogHost::readFile(FileHandle file, void* buffer, std::uint32_t size,
                              std::uint32_t* bytesRead) {
  return posixReadFile(file, buffer, size, bytesRead);
}

bool FltkDialogHost::writeFile(FileHandle file, const void* data, std::uint32_t size,
                               std::uint32_t* bytesWritten) {
  return posixWriteFile(file, data, size, bytesWritten);
}

void FltkDialogHost::seekToStart(FileHandle file) {
  posixSeekToStart(file);
}

void FltkDialogHost::closeFile(FileHandle file) {
  posixCloseFile(file);
}
