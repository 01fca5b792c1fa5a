// LeakSanitizer: the caches that X11, Xft and fontconfig keep until the process ends are not
// leaks of this program, nor what GLib and GTK 2 (the desktop file chooser) lose on their own
// (its chooser drops a path it builds while saving its settings the first time). The one GLib
// timeout this program adds is removed when the chooser closes.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libX11.so\n"
         "leak:libXft.so\n"
         "leak:libfreetype.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgtk-x11-2.0.so\n";
}

// Without this every run would end with the list of suppressions it used.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
