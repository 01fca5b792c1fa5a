// The inpout32.dll port device: the library is found by name at run time, so the program still
// starts, and falls back to the direct port, where it is missing.
#include "platform/win32/inpout_port.h"

#include <string>

namespace {

// A FARPROC through the generic function pointer type, so that the cast says it on purpose.
template <typename Function>
Function findFunction(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

std::string loadFailure(DWORD error) {
  if (error == ERROR_MOD_NOT_FOUND) return std::string(kInpOutLibraryName) + " not found";
  // ERROR_BAD_EXE_FORMAT, for one, is the 64-bit library put beside this 32-bit program.
  return std::string(kInpOutLibraryName) + " cannot be loaded (Windows error " +
         std::to_string(error) + ")";
}

// The program's own folder, the system folder and folders this process added itself: never the
// current folder or PATH, where anyone may leave a library of this name. It would run with the
// program's rights, and in the one administrator run that installs the driver.
HMODULE loadFromTrustedFolders() {
  HMODULE library = LoadLibraryExA(kInpOutLibraryName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    // A Windows without these search flags: the program's own folder, by full path.
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length < MAX_PATH ? length : 0);
    const std::size_t folderEnd = program.find_last_of('\\');
    if (folderEnd == std::string::npos) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    library = LoadLibraryA((program.substr(0, folderEnd + 1) + kInpOutLibraryName).c_str());
  }
  return library;
}

}  // namespace

std::unique_ptr<InpOutPort> InpOutPort::open(std::string& whyNot) {
  HMODULE library = loadFromTrustedFolders();
  if (library == nullptr) {
    whyNot = loadFailure(GetLastError());
    return nullptr;
  }
  const auto driverOpen = findFunction<IsInpOutDriverOpenFunction>(library, "IsInpOutDriverOpen");
  const auto read = findFunction<DlPortReadPortUcharFunction>(library, "DlPortReadPortUchar");
  const auto write = findFunction<DlPortWritePortUcharFunction>(library, "DlPortWritePortUchar");
  const char* missing = driverOpen == nullptr ? "IsInpOutDriverOpen"
                        : read == nullptr     ? "DlPortReadPortUchar"
                        : write == nullptr    ? "DlPortWritePortUchar"
                                              : nullptr;
  if (missing != nullptr) {
    whyNot = std::string(kInpOutLibraryName) + " has no function " + missing;
    FreeLibrary(library);
    return nullptr;
  }
  if (driverOpen() == FALSE) {
    whyNot = std::string(kInpOutLibraryName) + ": driver not open - run once as administrator";
    FreeLibrary(library);
    return nullptr;
  }
  whyNot.clear();
  return std::unique_ptr<InpOutPort>(new InpOutPort(library, read, write));
}

InpOutPort::InpOutPort(HMODULE library, DlPortReadPortUcharFunction read,
                       DlPortWritePortUcharFunction write)
    : library_(library), read_(read), write_(write) {}

InpOutPort::~InpOutPort() {
  FreeLibrary(library_);
}

bool InpOutPort::claim(std::uint16_t) {
  return true;
}

std::uint8_t InpOutPort::readByte(std::uint16_t address) {
  return read_(address);
}

void InpOutPort::writeByte(std::uint16_t address, std::uint8_t value) {
  write_(address, value);
}
