// Files over kernel32's CreateFile family. Every system error becomes a Failure
// through FailureNumberOf; handles are closed on every path.
#include <vector>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Beside the file that replace() puts in place; the simulated desktop uses the same.
constexpr char kReplaceSuffix[] = ".kestavo-new";

UniqueHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  UniqueHandle file(::CreateFileA(path.c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) RaiseLastError();
  return file;
}

void WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) RaiseLastError();
    if (written == 0) throw Failure(kErrDeviceIo);
    done += written;
  }
}

class Win32Files final : public Files {
 public:
  // Made once: the GPS refresh asks for it four times a second.
  const std::string& extension_folder() override {
    if (folder_.empty()) folder_ = FolderOf(ModuleFileName(ThisModule()));
    return folder_;
  }

  void append(const std::string& path, const std::string& bytes) override {
    UniqueHandle file = Open(path, GENERIC_WRITE, kShareReadWrite, OPEN_ALWAYS);
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file.get(), zero, nullptr, FILE_END)) RaiseLastError();
    WriteAll(file.get(), bytes);
  }

  void write(const std::string& path, const std::string& bytes) override {
    UniqueHandle file = Open(path, GENERIC_WRITE, kShareReadWrite, CREATE_ALWAYS);
    WriteAll(file.get(), bytes);
  }

  void replace(const std::string& path, const std::string& bytes, Flush flush) override {
    // A folder or a read-only file gives 75 before anything is made. Whether someone
    // holds the file open is asked only when the move is refused (below), so that
    // the GPS refresh's replace makes no open of the old file.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        throw Failure(kErrPathFileAccess);
      }
    } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
      RaiseError(error);
    }
    // The buffer is kept, so that the GPS refresh's replace makes no new text for it.
    std::string& temp = temp_;
    temp.assign(path);
    temp += kReplaceSuffix;
    {
      UniqueHandle file = Open(temp, GENERIC_WRITE, 0, CREATE_ALWAYS);
      try {
        WriteAll(file.get(), bytes);
        if (flush == Flush::kToDisk && !::FlushFileBuffers(file.get())) RaiseLastError();
      } catch (const Failure&) {
        file.reset();
        ::DeleteFileA(temp.c_str());
        throw;
      }
    }
    const DWORD move = MOVEFILE_REPLACE_EXISTING |
                       (flush == Flush::kToDisk ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExA(temp.c_str(), path.c_str(), move)) {
      const DWORD error = ::GetLastError();
      ::DeleteFileA(temp.c_str());
      if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        // A program that holds the file open without sharing at all (locked) gives
        // 70 here, one that would not let it be written 75. One that lets it be read
        // and written but not removed lets the probe through: 55.
        Open(path, GENERIC_WRITE, kShareReadWrite | FILE_SHARE_DELETE, OPEN_EXISTING);
        throw Failure(kErrFileAlreadyOpen);
      }
      RaiseError(error);
    }
  }

  std::string read(const std::string& path, bool create_if_missing) override {
    UniqueHandle file = Open(path, GENERIC_READ, kShareReadWrite,
                             create_if_missing ? OPEN_ALWAYS : OPEN_EXISTING);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) RaiseLastError();
      if (got == 0) break;
      bytes.append(buffer, got);
    }
    return bytes;
  }

  bool normal_file_exists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                          FILE_ATTRIBUTE_SYSTEM)) == 0;
  }

 private:
  static std::string FolderOf(const std::string& module) {
    const std::string::size_type cut = module.find_last_of('\\');
    if (cut == std::string::npos) return module;
    // "C:\Kestavo.dll" lies in "C:\", which keeps its backslash.
    if (cut == 2 && module[1] == ':') return module.substr(0, 3);
    return module.substr(0, cut);
  }

  std::string folder_;
  std::string temp_;  // the path beside the file that replace() writes
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<Win32Files>(); }

}  // namespace kestavo::win32
