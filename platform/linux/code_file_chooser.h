// The file chooser of FILE READ and FILE WRITE on Linux. On a desktop whose own chooser can be
// loaded (GTK 2, through FLTK's native chooser) that one; elsewhere FLTK's own chooser, in which
// a typed name is taken exactly as typed: a full path, a path relative to the folder shown, or
// a bare name in that folder, with no completion rewriting it while it is typed.
#pragma once

#include <string>

class Fl_Window;

struct ChooserSettings {
  const char* title;
  std::string filters;  // fltkFilterList's form: "name\tpattern\n..."
  int filterIndex;      // 0-based
  std::string preset;   // the path chosen last, or ""
  bool existingOnly;    // FILE READ; otherwise a new name may be typed
  Fl_Window* owner;     // takes no input while the chooser is open; null: none
};

// A desktop session (XDG_CURRENT_DESKTOP set) with a desktop chooser that can be loaded.
bool desktopChooserAvailable();

// The path chosen, or "" when the chooser was cancelled. Timer ticks of the dialog keep
// arriving while either chooser is open.
std::string runDesktopChooser(const ChooserSettings& settings);
std::string runFltkChooser(const ChooserSettings& settings);

// A name typed into FLTK's chooser as the path it stands for, seen from the folder shown.
std::string typedPath(const std::string& typed, const std::string& folder);
