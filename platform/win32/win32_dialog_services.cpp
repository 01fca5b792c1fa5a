// The Win32 host of the front end: dialog manager, USER, common file dialog and file calls.
#include "platform/win32/win32_dialog_services.h"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

#include "front_end/main_dialog.h"
#include "platform/win32/direct_port.h"

namespace {

// Carries out the front end's dialog, control, timer and file requests with Win32 calls. dialogBox
// runs the modal dialog, and its messages come back through forwardToMainDialog to mainDialogProc
// while that call is still in progress. The front end's handles are the Windows handles
// themselves, and window and handle only cast them back.
HWND window(DialogHandle dialog) {
  return static_cast<HWND>(dialog);
}
HANDLE handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// The behaviour's own result (0 for every message) goes back to the dialog manager unchanged.
INT_PTR CALLBACK forwardToMainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return mainDialogProc(dialog, message, wParam, lParam);
}

// The front end asks for the structure up to lpTemplateName (OPENFILENAME_SIZE_VERSION_400A).
static_assert(offsetof(OPENFILENAMEA, pvReserved) == 76);

}  // namespace

std::intptr_t Win32DialogServices::dialogBox(const char* templateName) {
  // Returns only when the dialog has ended, with the result given to endDialog, or -1 if the
  // dialog could not be created.
  return DialogBoxParamA(instance_, templateName, nullptr, forwardToMainDialog, 0);
}

void Win32DialogServices::endDialog(DialogHandle dialog, std::intptr_t result) {
  // Windows only marks the dialog here; it is destroyed after the dialog procedure returns.
  EndDialog(window(dialog), result);
}

std::uint32_t Win32DialogServices::getItemText(DialogHandle dialog, int id, char* buffer,
                                               std::int32_t limit) {
  // The limit includes the terminating null, and longer text is cut to fit. The result counts the
  // characters without the null; 0 can mean an empty field or a failure.
  return GetDlgItemTextA(window(dialog), id, buffer, limit);
}

void Win32DialogServices::setItemText(DialogHandle dialog, int id, const char* text) {
  SetDlgItemTextA(window(dialog), id, text);
}

void Win32DialogServices::setItemInt(DialogHandle dialog, int id, std::uint32_t value,
                                     bool isSigned) {
  // The flag decides how the same bits are shown: 0xFFFFFFFF appears as -1 when signed, else as
  // 4294967295.
  SetDlgItemInt(window(dialog), id, value, isSigned ? TRUE : FALSE);
}

std::int32_t Win32DialogServices::getCheck(DialogHandle dialog, int id) {
  return static_cast<std::int32_t>(SendMessageA(GetDlgItem(window(dialog), id), BM_GETCHECK, 0, 0));
}

void Win32DialogServices::setCheck(DialogHandle dialog, int id, std::int32_t state) {
  SendMessageA(GetDlgItem(window(dialog), id), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

std::int32_t Win32DialogServices::messageBox(DialogHandle owner, const char* text,
                                             const char* caption, std::uint32_t type) {
  return MessageBoxA(window(owner), text, caption, type);
}

void Win32DialogServices::setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) {
  // Without a callback the ticks arrive as WM_TIMER in the dialog procedure. Setting an id that is
  // already running replaces that timer.
  SetTimer(window(dialog), id, periodMs, nullptr);
}

void Win32DialogServices::killTimer(DialogHandle dialog, std::uintptr_t id) {
  // A WM_TIMER already in the queue is not removed, so one more tick may still arrive.
  KillTimer(window(dialog), id);
}

void Win32DialogServices::invalidate(DialogHandle dialog) {
  InvalidateRect(window(dialog), nullptr, TRUE);
}

bool Win32DialogServices::chooseFile(const FileChooserRequest& request) {
  OPENFILENAMEA chooser;
  // Fields not filled in below must be zero, which the file dialog takes as not used.
  std::memset(&chooser, 0, sizeof chooser);
  chooser.lStructSize = request.structSize;
  chooser.hwndOwner = window(request.owner);
  chooser.lpstrFilter = request.filter;
  chooser.nFilterIndex = request.filterIndex;
  chooser.lpstrFile = request.file;
  chooser.nMaxFile = request.maxFile;
  chooser.lpstrTitle = request.title;
  chooser.lpstrDefExt = request.defaultExtension;
  chooser.Flags = request.flags;
  // False covers a cancelled dialog as well as a failed one.
  return GetOpenFileNameA(&chooser) != 0;
}

void Win32DialogServices::openAndCloseGiveIo() {
  openAndCloseGiveIoDevice();
}

FileHandle Win32DialogServices::createFile(const char* path, FileAccess access,
                                           FileCreation creation, FileAttributes attributes) {
  // The enumerators are passed on as they are, so their values must be the Win32 constants. Share
  // mode 0 keeps others from opening the file until it is closed. Failure comes back as
  // INVALID_HANDLE_VALUE, which is not zero.
  HANDLE file = CreateFileA(path, static_cast<DWORD>(access), 0, nullptr,
                            static_cast<DWORD>(creation), static_cast<DWORD>(attributes), nullptr);
  return reinterpret_cast<FileHandle>(file);
}

bool Win32DialogServices::readFile(FileHandle file, void* buffer, std::uint32_t size,
                                   std::uint32_t* bytesRead) {
  DWORD count = 0;
  const BOOL ok = ReadFile(handle(file), buffer, size, &count, nullptr);
  // A read at the end of the file succeeds with a count of 0, so only the count shows a short
  // read.
  if (bytesRead != nullptr) *bytesRead = count;
  return ok != 0;
}

bool Win32DialogServices::writeFile(FileHandle file, const void* data, std::uint32_t size,
                                    std::uint32_t* bytesWritten) {
  DWORD count = 0;
  const BOOL ok = WriteFile(handle(file), data, size, &count, nullptr);
  if (bytesWritten != nullptr) *bytesWritten = count;
  return ok != 0;
}

void Win32DialogServices::seekToStart(FileHandle file) {
  // Moves the position only; the file keeps its length, so a shorter rewrite leaves the old tail.
  SetFilePointer(handle(file), 0, nullptr, FILE_BEGIN);
}

void Win32DialogServices::closeFile(FileHandle file) {
  CloseHandle(handle(file));
}
