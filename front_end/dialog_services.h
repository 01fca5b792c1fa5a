// What the dialog's behaviour asks of the platform that hosts it. The Win32 host maps each
// call to the Windows call of the same name with the same arguments; other hosts give the
// same effects. Values (ids, flags, answers) are the Windows ones.
#pragma once

#include <cstdint>

#include "common/app_state.h"

// Message-box types and answers (MB_OK, MB_YESNO, IDOK, IDYES, IDNO).
inline constexpr std::uint32_t kBoxOk = 0x0;
inline constexpr std::uint32_t kBoxYesNo = 0x4;
inline constexpr std::int32_t kAnswerOk = 1;
inline constexpr std::int32_t kAnswerYes = 6;
inline constexpr std::int32_t kAnswerNo = 7;

// Check states (BST_UNCHECKED, BST_CHECKED).
inline constexpr std::int32_t kUnchecked = 0;
inline constexpr std::int32_t kChecked = 1;

// File-chooser flags (OFN_FILEMUSTEXIST, OFN_HIDEREADONLY).
inline constexpr std::uint32_t kChooserFileMustExist = 0x1000;
inline constexpr std::uint32_t kChooserHideReadOnly = 0x4;

// The members of the ANSI OPENFILENAME that the file commands set; every other member is 0.
struct FileChooserRequest {
  std::uint32_t structSize;  // 76
  DialogHandle owner;
  const char* filter;  // pairs of NUL-terminated texts, ended by a second NUL
  std::uint32_t filterIndex;
  char* file;  // in: the path to preset; out: the chosen path
  std::uint32_t maxFile;
  const char* title;
  const char* defaultExtension;  // only its first three characters are appended
  std::uint32_t flags;
};

// CreateFileA's arguments as the file commands use them (share mode 0, no security
// attributes, no template file, always).
enum class FileAccess : std::uint32_t { Read = 0x80000000u, Write = 0x40000000u };
enum class FileCreation : std::uint32_t { CreateAlways = 2, OpenExisting = 3 };
enum class FileAttributes : std::uint32_t { ReadOnly = 0x1, Normal = 0x80 };

using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

class DialogServices {
 public:
  virtual ~DialogServices() = default;

  // Creates the modal dialog from the template, delivers its messages to mainDialogProc and
  // returns when the dialog ends (DialogBoxParamA with no owner and 0 as the init value).
  virtual std::intptr_t dialogBox(const char* templateName) = 0;
  virtual void endDialog(DialogHandle dialog, std::intptr_t result) = 0;

  // GetDlgItemTextA: copies at most limit-1 characters and a NUL; returns the count copied.
  virtual std::uint32_t getItemText(DialogHandle dialog, int id, char* buffer,
                                    std::int32_t limit) = 0;
  virtual void setItemText(DialogHandle dialog, int id, const char* text) = 0;
  virtual void setItemInt(DialogHandle dialog, int id, std::uint32_t value, bool isSigned) = 0;
  // SendMessageA with BM_GETCHECK / BM_SETCHECK.
  virtual std::int32_t getCheck(DialogHandle dialog, int id) = 0;
  virtual void setCheck(DialogHandle dialog, int id, std::int32_t state) = 0;

  // MessageBoxA; owner is the dialog or nullptr. Runs a nested message loop; returns the answer.
  virtual std::int32_t messageBox(DialogHandle owner, const char* text, const char* caption,
                                  std::uint32_t type) = 0;
  // SetTimer without a timer procedure / KillTimer. Ticks arrive as WM_TIMER messages.
  virtual void setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) = 0;
  virtual void killTimer(DialogHandle dialog, std::uintptr_t id) = 0;
  // InvalidateRect with no rectangle and background erase.
  virtual void invalidate(DialogHandle dialog) = 0;
  // GetOpenFileNameA; true when the user chose a file.
  virtual bool chooseFile(const FileChooserRequest& request) = 0;

  // The GiveIO step of the field set-up: open the device for reading and close it at once.
  // Hosts without such a device do nothing.
  virtual void openAndCloseGiveIo() = 0;

  // CreateFileA / ReadFile / WriteFile / SetFilePointer(0, FILE_BEGIN) / CloseHandle.
  virtual FileHandle createFile(const char* path, FileAccess access, FileCreation creation,
                                FileAttributes attributes) = 0;
  virtual bool readFile(FileHandle file, void* buffer, std::uint32_t size,
                        std::uint32_t* bytesRead) = 0;
  virtual bool writeFile(FileHandle file, const void* data, std::uint32_t size,
                         std::uint32_t* bytesWritten) = 0;
  virtual void seekToStart(FileHandle file) = 0;
  virtual void closeFile(FileHandle file) = 0;
};

// Installs the host's services; done once, before programEntry.
void useDialogServices(DialogServices* services);
DialogServices& dialogServices();
