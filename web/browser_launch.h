// Opens the workbench's address in the user's default browser.
#pragma once

#include <string>

// xdg-open on Linux, ShellExecute on Windows; the address is the program's own, never a text a
// request gave. False, with the reason, when the opener could not be started (the address is
// printed anyway, so the user can open it by hand).
bool openInBrowser(const std::string& url, std::string& error);
