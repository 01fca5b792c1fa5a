// The pieces of GetOpenFileNameA's behaviour that FLTK's chooser lacks: the Windows filter
// list, the default extension and the must-exist check.
#pragma once

#include <string>

// "CODE file {*.cod}\0*.cod\0...\0\0" -> "CODE file {*.cod}\t*.cod\n..." for FLTK.
std::string fltkFilterList(const char* windowsFilter);

// The first three characters of defaultExtension are added, after a dot, to a name whose last
// component has no extension, unless the name as given is an existing file and the name with
// the extension is not (a chosen file without extension opens as it is).
std::string withDefaultExtension(const std::string& path, const char* defaultExtension);

// True when the path names something that exists and is not a folder (a file, or a device);
// false for a folder, a missing path and one that cannot be looked at.
bool isExistingFile(const std::string& path);
