// The dialog services on Win32: each one is the Windows call of the same name, with the
// arguments the front end gives, on the dialog created from the resource template.
#pragma once

#include <windows.h>

#include "front_end/dialog_services.h"

// Puts the front end's dialog interface on top of Win32, so that the front end itself needs no
// Windows calls for these services. The object keeps nothing but the program instance; dialogs and
// files are named by the handles passed in each call. WinMain makes it static and registers it
// before programEntry runs, so it lasts as long as the dialog does.
class Win32DialogServices : public DialogServices {
 public:
  explicit Win32DialogServices(HINSTANCE instance) : instance_(instance) {}

  std::intptr_t dialogBox(const char* templateName) override;
  void endDialog(DialogHandle dialog, std::intptr_t result) override;
  std::uint32_t getItemText(DialogHandle dialog, int id, char* buffer, std::int32_t limit) override;
  void setItemText(DialogHandle dialog, int id, const char* text) override;
  void setItemInt(DialogHandle dialog, int id, std::uint32_t value, bool isSigned) override;
  std::int32_t getCheck(DialogHandle dialog, int id) override;
  void setCheck(DialogHandle dialog, int id, std::int32_t state) override;
  std::int32_t messageBox(DialogHandle owner, const char* text, const char* caption,
                          std::uint32_t type) override;
  void setTimer(DialogHandle dialog, std::uintptr_t id, std::uint32_t periodMs) override;
  void killTimer(DialogHandle dialog, std::uintptr_t id) override;
  void invalidate(DialogHandle dialog) override;
  // The chosen path goes into the buffer that request.file points to; the const covers the
  // request, not those characters.
  bool chooseFile(const FileChooserRequest& request) override;
  void openAndCloseGiveIo() override;
  FileHandle createFile(const char* path, FileAccess access, FileCreation creation,
                        FileAttributes attributes) override;
  // bytesRead may be null when the count is not wanted.
  bool readFile(FileHandle file, void* buffer, std::uint32_t size,
                std::uint32_t* bytesRead) override;
  bool writeFile(FileHandle file, const void* data, std::uint32_t size,
                 std::uint32_t* bytesWritten) override;
  void seekToStart(FileHandle file) override;
  void closeFile(FileHandle file) override;

 private:
  // Tells dialogBox which module holds the template; no other method uses it.
  HINSTANCE instance_;
};
