// Files over kernel32's CreateFile family. Every system error becomes a Failure
// through FailureNumberOf; handles are closed on every path.
#include <optional>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

UniqueHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  UniqueHandle file(::CreateFileA(path.c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) RaiseLastError();
  return file;
}

// `wide` in the ANSI code page when the code page holds every one of its characters;
// nullopt when a character would be replaced or mapped to a look-alike.
std::optional<std::string> ExactAnsi(const std::wstring& wide) {
  if (wide.empty() || wide.size() > 0x7FFFFFFF / 4) return std::nullopt;
  const int length = static_cast<int>(wide.size());
  const bool utf8 = ::GetACP() == CP_UTF8;  // holds every character; takes no flags
  BOOL lossy = FALSE;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lossy_out = utf8 ? nullptr : &lossy;
  const int size =
      ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, lossy_out);
  if (size <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, out.data(), size, nullptr, lossy_out);
  if (lossy) return std::nullopt;
  return out;
}

// The folder of this module as the ANSI file calls reach it: its long name when the
// ANSI code page holds it, else its short (8.3) name, which is ASCII where the file
// system makes one. "" when neither works (a best-fit name would name another
// folder, or none).
std::string ModuleFolder() {
  const std::wstring module = ModulePath(ThisModule());
  if (module.empty()) return "";
  const std::wstring::size_type cut = module.find_last_of(L'\\');
  std::wstring folder = module;
  if (cut != std::wstring::npos) {
    // "C:\Kestavo.dll" lies in "C:\", which keeps its backslash.
    folder = (cut == 2 && module[1] == L':') ? module.substr(0, 3) : module.substr(0, cut);
  }
  if (std::optional<std::string> ansi = ExactAnsi(folder)) return *ansi;
  const DWORD size = ::GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring short_name(size, L'\0');
  const DWORD got = ::GetShortPathNameW(folder.c_str(), short_name.data(), size);
  if (got == 0 || got >= size) return "";
  short_name.resize(got);
  return ExactAnsi(short_name).value_or("");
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
  // The module's folder does not move while it is loaded: it is looked up once (the
  // GPS refresh asks for it four times a second).
  const std::string& extension_folder() override {
    if (!folder_) folder_ = ModuleFolder();
    if (folder_->empty()) throw Failure(kErrPathNotFound);
    return *folder_;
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
  std::optional<std::string> folder_;
  std::string temp_;  // the path beside the file that replace() writes
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<Win32Files>(); }

}  // namespace kestavo::win32
