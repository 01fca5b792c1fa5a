// The launch page in a folder of this user's alone, and the desktop's opener started without a
// shell in between and without the workbench's descriptors.
#include "web/browser_launch.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "web/session_token.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types they use.
#include <sddl.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

std::string pageText(const std::string& url) {
  // The address is the program's own: digits, dots, brackets, a colon and hex, nothing that
  // needs escaping in an attribute.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         url +
         "\">\n<title>ZEKUCODE Workbench</title></head>\n"
         "<body><p><a href=\"" +
         url + "\">ZEKUCODE Workbench</a></p></body></html>\n";
}

// Letters for a name nobody can guess beforehand.
bool randomName(std::string& name, std::string& error) {
  if (!makeSessionToken(name, error)) return false;
  name.resize(16);
  return true;
}

#ifdef _WIN32

std::string lastErrorText() {
  return "Windows error " + std::to_string(GetLastError());
}

// A security descriptor whose DACL lets this user, and nobody else, into a folder and what is
// made in it; freed with LocalFree.
PSECURITY_DESCRIPTOR userOnlyDescriptor(std::string& error) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    error = "cannot read this user's identity: " + lastErrorText();
    return nullptr;
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  LPSTR sidText = nullptr;
  if (!read ||
      !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sidText)) {
    error = "cannot read this user's identity: " + lastErrorText();
    return nullptr;
  }
  // Protected (no ACE inherited from the temporary folder); full access for the user, passed
  // on to files and folders made inside.
  const std::string sddl = std::string("D:P(A;OICI;FA;;;") + sidText + ")";
  LocalFree(sidText);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    error = "cannot make a private folder's ACL: " + lastErrorText();
    return nullptr;
  }
  return descriptor;
}

bool makePrivateFolder(std::string& folder, std::string& error) {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) {
    error = "cannot find the temporary folder: " + lastErrorText();
    return false;
  }
  std::string name;
  if (!randomName(name, error)) return false;
  PSECURITY_DESCRIPTOR descriptor = userOnlyDescriptor(error);
  if (descriptor == nullptr) return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  folder = std::string(base) + "zekucode-workbench-" + name;
  const bool made = CreateDirectoryA(folder.c_str(), &attributes);
  LocalFree(descriptor);
  if (!made) error = "cannot make the folder " + folder + ": " + lastErrorText();
  return made;
}

bool writePrivateFile(const std::string& path, const std::string& text, std::string& error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create " + path + ": " + lastErrorText();
    return false;
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  CloseHandle(file);
  if (!whole) error = "cannot write " + path + ": " + lastErrorText();
  return whole;
}

void removeFile(const std::string& path) {
  DeleteFileA(path.c_str());
}

void removeFolder(const std::string& path) {
  RemoveDirectoryA(path.c_str());
}

#else

// The runtime folder, when it is this user's own and nobody else may enter it.
std::string privateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return "";
  struct stat status = {};
  if (::lstat(runtime, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 077) != 0) {
    return "";
  }
  return runtime;
}

bool makePrivateFolder(std::string& folder, std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/zekucode-workbench-XXXXXX";
  // mkdtemp makes it 0700.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
            std::strerror(errno);
    return false;
  }
  folder = pattern;
  return true;
}

bool writePrivateFile(const std::string& path, const std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  const bool whole = done == text.size() && ::close(fd) == 0;
  if (!whole) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
  }
  return whole;
}

void removeFile(const std::string& path) {
  ::unlink(path.c_str());
}

void removeFolder(const std::string& path) {
  ::rmdir(path.c_str());
}

#endif

}  // namespace

LaunchPage::~LaunchPage() {
  remove();
}

bool LaunchPage::write(const std::string& url, std::string& error) {
  remove();
  const std::lock_guard lock(mutex_);
  std::string folder;
  std::string name = "workbench.html";
#ifndef _WIN32
  folder = privateRuntimeFolder();
  if (!folder.empty()) {
    if (!randomName(name, error)) return false;
    name = "zekucode-workbench-" + name + ".html";
  }
#endif
  if (folder.empty()) {
    if (!makePrivateFolder(folder, error)) return false;
    madeFolder_ = folder;
  }
  const std::string path = folder + "/" + name;
  if (!writePrivateFile(path, pageText(url), error)) {
    if (!madeFolder_.empty()) removeFolder(madeFolder_);
    madeFolder_.clear();
    return false;
  }
  path_ = path;
  return true;
}

void LaunchPage::remove() {
  const std::lock_guard lock(mutex_);
  if (!path_.empty()) removeFile(path_);
  if (!madeFolder_.empty()) removeFolder(madeFolder_);
  path_.clear();
  madeFolder_.clear();
}

bool openInBrowser(const std::string& path, std::string& error) {
#ifdef _WIN32
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    error = "ShellExecute could not open the default browser (code " + std::to_string(result) + ")";
    return false;
  }
  return true;
#else
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Whatever descriptor lacks close-on-exec (one a library opened, one inherited from our own
  // parent) stays here too: a browser the opener starts may run long after the workbench.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  const int failure = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    error = std::string("cannot start xdg-open: ") + std::strerror(failure);
    return false;
  }
  // xdg-open hands the file to the browser and ends; waiting for it keeps no zombie around.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "xdg-open could not open the default browser";
    return false;
  }
  return true;
#endif
}
