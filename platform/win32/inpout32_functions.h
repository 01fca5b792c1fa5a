// The three functions of inpout32.dll this program uses, as the library exports them: __stdcall
// with undecorated names. Declared here for their types only: the program never links against
// them but finds them at run time, and the test stand-in of the library defines them.
#pragma once

#include <windows.h>

extern "C" {
// Non-zero once the library's kernel driver is installed and opened for this process.
BOOL WINAPI IsInpOutDriverOpen();
UCHAR WINAPI DlPortReadPortUchar(USHORT port);
void WINAPI DlPortWritePortUchar(USHORT port, UCHAR value);
}

using IsInpOutDriverOpenFunction = decltype(&IsInpOutDriverOpen);
using DlPortReadPortUcharFunction = decltype(&DlPortReadPortUchar);
using DlPortWritePortUcharFunction = decltype(&DlPortWritePortUchar);

inline constexpr char kInpOutLibraryName[] = "inpout32.dll";
