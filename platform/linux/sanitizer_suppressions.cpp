// LeakSanitizer: the caches that X11, Xft and fontconfig keep until the process ends are not
// leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libX11.so\n"
         "leak:libXft.so\n"
         "leak:libfreetype.so\n";
}

// Without this every run would end with the list of suppressions it used.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
