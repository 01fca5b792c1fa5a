// The two choosers: the desktop's through FLTK's native chooser, and FLTK's own with typed
// names taken as typed.
#include "platform/linux/code_file_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/linux/dialog_widgets.h"

namespace {

namespace fs = std::filesystem;

// The desktop chooser's library. FLTK 1.3's native chooser also loads GTK 3 when GTK 2 is
// missing, but then misses a GTK 2 function in it and falls back to FLTK's chooser without the
// typed-name handling here; with GTK 2 loaded first it never loads GTK 3 (two GTK versions in
// one process abort it).
constexpr const char* kDesktopChooserLibrary = "libgtk-x11-2.0.so.0";

// FLTK's loop around the desktop chooser waits for the toolkit's events and never runs FLTK's
// timeouts; a GLib timeout this often runs them, so that the dialog's timer (auto-run) still
// gets its ticks.
constexpr unsigned kDesktopWakeMs = 100;

using GSourceFunc = int (*)(void*);
using GTimeoutAdd = unsigned (*)(unsigned, GSourceFunc, void*);
using GSourceRemove = int (*)(unsigned);

int runDueTimers(void*) {
  Fl::check();
  return 1;  // G_SOURCE_CONTINUE
}

// While the desktop chooser is open, what is done to its owner is dropped, as the owner of a
// modal dialog takes no input; other windows (a status box that a timer tick opened) take
// theirs.
Fl_Window* desktopChooserOwner = nullptr;

int exceptToChooserOwner(int event, Fl_Window* window) {
  if (window != nullptr && window->top_window() == desktopChooserOwner) return 0;
  return Fl::handle_(event, window);
}

template <typename T>
T* findChild(Fl_Widget* widget) {
  if (auto* match = dynamic_cast<T*>(widget)) return match;
  if (Fl_Group* group = widget->as_group()) {
    for (int i = 0; i < group->children(); ++i) {
      if (T* found = findChild<T>(group->child(i))) return found;
    }
  }
  return nullptr;
}

// "name\tpattern\n..." with each pair written by format(name, pattern) and the pairs joined
// by separator. FLTK's "*.*" takes only names with a dot; the Windows filter means every file.
template <typename Format>
std::string rewriteFilters(const std::string& filters, char separator, Format format) {
  std::string out;
  std::size_t start = 0;
  while (start < filters.size()) {
    std::size_t end = filters.find('\n', start);
    if (end == std::string::npos) end = filters.size();
    std::string entry = filters.substr(start, end - start);
    std::size_t tab = entry.find('\t');
    if (tab != std::string::npos) {
      std::string pattern = entry.substr(tab + 1);
      if (!out.empty()) out += separator;
      out += format(entry.substr(0, tab), pattern == "*.*" ? "*" : pattern);
    }
    start = end + 1;
  }
  return out;
}

// Fl_File_Chooser's "name (pattern)\t...".
std::string chooserPatterns(const std::string& filters) {
  return rewriteFilters(filters, '\t', [](const std::string& name, const std::string& pattern) {
    return name + " (" + pattern + ")";
  });
}

// Fl_Native_File_Chooser's "name\tpattern\n...".
std::string desktopFilters(const std::string& filters) {
  return rewriteFilters(filters, '\n', [](const std::string& name, const std::string& pattern) {
    return name + "\t" + pattern;
  });
}

// FLTK's chooser with its name field and OK button answered here instead of by the chooser's
// own completion.
class TypedNameChooser {
 public:
  explicit TypedNameChooser(const ChooserSettings& settings)
      : chooser_(nullptr, chooserPatterns(settings.filters).c_str(),
                 settings.existingOnly ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::CREATE,
                 settings.title) {
    chooser_.filter_value(settings.filterIndex);
    if (!settings.preset.empty()) chooser_.value(settings.preset.c_str());
  }

  std::string run() {
    chooser_.show();
    Fl_Window* window = Fl::modal();
    name_ = window != nullptr ? findChild<Fl_File_Input>(window) : nullptr;
    ok_ = window != nullptr ? findChild<Fl_Return_Button>(window) : nullptr;
    if (name_ != nullptr && ok_ != nullptr) {
      name_->callback(onName, this);
      name_->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
      ok_->callback(onOk, this);
      if (name_->size() > 0) ok_->activate();
    }
    while (chooser_.shown()) Fl::wait();
    if (accepted_) return chosen_;
    // Closed by the chooser itself: a double click on a file leaves its path in the field,
    // Cancel leaves the field empty.
    const char* left = name_ != nullptr ? name_->value() : chooser_.value();
    return left != nullptr && left[0] != '\0' ? typedPath(left, folder()) : "";
  }

 private:
  static void onName(Fl_Widget*, void* data) {
    auto* self = static_cast<TypedNameChooser*>(data);
    // Called for every change and for Enter, as FLTK's chooser has its own field called.
    if (isEnterKey(Fl::event_key())) {
      self->accept();
    } else if (self->name_->size() > 0) {
      self->ok_->activate();
    } else {
      self->ok_->deactivate();
    }
  }

  static void onOk(Fl_Widget*, void* data) { static_cast<TypedNameChooser*>(data)->accept(); }

  std::string folder() {
    const char* shown = chooser_.directory();
    if (shown != nullptr && shown[0] != '\0') return shown;
    std::error_code error;
    return fs::current_path(error).string();
  }

  // A folder opens in the chooser; anything else is the answer.
  void accept() {
    if (name_->size() == 0) return;
    std::string path = typedPath(name_->value(), folder());
    std::error_code error;
    if (fs::is_directory(path, error)) {
      chooser_.directory(path.c_str());
      name_->value("");
      ok_->deactivate();
      return;
    }
    chosen_ = path;
    accepted_ = true;
    chooser_.hide();
  }

  Fl_File_Chooser chooser_;
  Fl_File_Input* name_ = nullptr;
  Fl_Return_Button* ok_ = nullptr;
  std::string chosen_;
  bool accepted_ = false;
};

}  // namespace

std::string typedPath(const std::string& typed, const std::string& folder) {
  fs::path path(typed);
  if (typed == "~" || typed.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home != nullptr) path = fs::path(home) / typed.substr(typed.size() > 1 ? 2 : 1);
  }
  if (path.is_relative()) path = fs::path(folder) / path;
  return path.lexically_normal().string();
}

bool desktopChooserAvailable() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktop == nullptr || desktop[0] == '\0') return false;
  // Looked for once, and kept loaded for FLTK's chooser: unloading the toolkit again would
  // leave behind what its libraries set up when they were loaded.
  static const bool found = dlopen(kDesktopChooserLibrary, RTLD_LAZY | RTLD_GLOBAL) != nullptr;
  return found;
}

std::string runDesktopChooser(const ChooserSettings& settings) {
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
  Fl_Native_File_Chooser chooser(settings.existingOnly ? Fl_Native_File_Chooser::BROWSE_FILE
                                                       : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
  chooser.title(settings.title);
  std::string filters = desktopFilters(settings.filters);
  if (!filters.empty()) chooser.filter(filters.c_str());
  chooser.filter_value(settings.filterIndex);
  // Where FLTK's chooser opens too: the folder of the file chosen last, else the current one,
  // so that a bare name typed into it is a file there.
  std::error_code error;
  std::string folder = settings.preset.empty() ? fs::current_path(error).string()
                                               : fs::path(settings.preset).parent_path().string();
  if (!folder.empty()) chooser.directory(folder.c_str());
  if (!settings.preset.empty()) chooser.preset_file(settings.preset.c_str());

  void* glib = dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL);
  auto timeoutAdd =
      glib != nullptr ? reinterpret_cast<GTimeoutAdd>(dlsym(glib, "g_timeout_add")) : nullptr;
  auto sourceRemove =
      glib != nullptr ? reinterpret_cast<GSourceRemove>(dlsym(glib, "g_source_remove")) : nullptr;
  unsigned wake = timeoutAdd != nullptr && sourceRemove != nullptr
                      ? timeoutAdd(kDesktopWakeMs, runDueTimers, nullptr)
                      : 0;
  Fl_Event_Dispatch dispatch = Fl::event_dispatch();
  desktopChooserOwner = settings.owner;
  Fl::event_dispatch(exceptToChooserOwner);
  // What this program still has queued for the X server (the raise of the window whose button
  // was pressed) goes out before the chooser is shown, so that the chooser ends up on top.
  Fl::flush();
  int result = chooser.show();
  Fl::event_dispatch(dispatch);
  desktopChooserOwner = nullptr;
  if (wake != 0) sourceRemove(wake);
  if (glib != nullptr) dlclose(glib);
  Fl::option(Fl::OPTION_FNFC_USES_GTK, false);

  if (result != 0 || chooser.filename() == nullptr) return "";
  return chooser.filename();
}

std::string runFltkChooser(const ChooserSettings& settings) {
  TypedNameChooser chooser(settings);
  return chooser.run();
}
