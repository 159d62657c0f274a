/*
 * Builds the surroundings that tests of the Windows platform calls need, and reads back what those
 * calls did, through plain Win32 calls. What has to be undone later is recorded in one Impl:
 * windows with their received messages, open file handles, temporary folders and the thread that
 * holds the clipboard. The windows carry a pointer to that Impl, so messages sent to them land in
 * the record that messages() reads. The destructor undoes the record in a fixed order, because
 * handles block the removal of folders. Set-up steps that fail mostly throw through Fail.
 */
#include "support/win32_test_side.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

// The number in the text is the calling thread's last-error value, so it says something only
// directly after a call that sets it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(::GetLastError()) + ")");
}

// Works depth first, because RemoveDirectory accepts only an empty folder. Attributes are reset
// before each deletion since DeleteFile refuses a read-only file. Results are ignored, so an entry
// that cannot be removed does not stop the rest.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = ::FindFirstFileA((path + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = path + "\\" + name;
      ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      // The attributes in `entry` were taken by the search, before the reset above, so the
      // directory bit still tells folders from files.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        ::DeleteFileA(full.c_str());
      }
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryA(path.c_str());
}

}  // namespace

// Its address is given to every window at creation, so it has to outlive the windows and must not
// move.
struct TestSide::Impl {
  // A window has an entry from its creation until WM_NCDESTROY, even while its list is empty.
  std::map<HWND, std::vector<TestMessage>> windows;
  std::set<std::string> classes;
  std::vector<std::string> folders;
  // Both maps are keyed by the path exactly as passed; a different spelling of the same file
  // counts as another entry. Erasing an entry closes its handle.
  std::map<std::string, UniqueHandle> locks;
  std::map<std::string, UniqueHandle> holds;

  // The clipboard holder.
  std::thread holder;
  // Guards `holding` and `release` while the holder thread runs; `changed` signals a change of
  // either.
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      ::SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE has stored the pointer; those go to the
    // default handling unrecorded.
    auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    // WM_APP is 0x8000, so this keeps the range 0x8000 to 0xBFFF and leaves out the system's own
    // messages and registered ones, which start at 0xC000.
    if (self != nullptr && message >= WM_APP && message <= 0xBFFF) {
      self->windows[window].push_back(
          {message, static_cast<std::uintptr_t>(wparam), static_cast<std::intptr_t>(lparam)});
      // For example, wparam 5 and lparam 3 answer 13, which shows a caller that both arguments
      // arrived and the result came back.
      if (message == kTestMessage) return static_cast<LRESULT>(wparam * 2) + lparam;
      return 0;
    }
    // Also runs for children that go down with their parent, so no entry is left for a dead
    // handle.
    if (self != nullptr && message == WM_NCDESTROY) self->windows.erase(window);
    return ::DefWindowProcA(window, message, wparam, lparam);
  }
};

TestSide::TestSide() : impl_(std::make_unique<Impl>()) {}

TestSide::~TestSide() {
  // Must come first: destroying a std::thread that is still joinable ends the process.
  hold_clipboard(false);
  // The handles are copied because DestroyWindow sends WM_NCDESTROY at once, and WindowProc then
  // erases from the map that would be iterated.
  std::vector<HWND> windows;
  for (const auto& [window, received] : impl_->windows) windows.push_back(window);
  for (HWND window : windows) ::DestroyWindow(window);
  // Handles are closed before the folders go, since a file held open without delete sharing cannot
  // be deleted.
  impl_->locks.clear();
  impl_->holds.clear();
  for (const std::string& folder : impl_->folders) RemoveTree(folder);
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
}

// ---- Windows ----

Hwnd TestSide::create_window(const TestWindowSpec& spec) {
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  // A class is registered on its first use by this side. It stays registered in the process
  // afterwards, so a later TestSide meets ERROR_CLASS_ALREADY_EXISTS, which counts as success.
  if (impl_->classes.insert(spec.class_name).second) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = &Impl::WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = spec.class_name.c_str();
    // A system colour index plus one stands for a brush in a window class, so there is no brush
    // object to free.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!::RegisterClassA(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      Fail("RegisterClass " + spec.class_name);
    }
  }
  const DWORD style = spec.style | (spec.parent == 0 ? WS_POPUP : WS_CHILD);
  HWND window = ::CreateWindowExA(0, spec.class_name.c_str(), spec.text.c_str(), style,
                                  spec.rect.left, spec.rect.top, spec.rect.width(),
                                  spec.rect.height(), ToHwnd(spec.parent), nullptr, instance,
                                  impl_.get());
  if (window == nullptr) Fail("CreateWindowEx " + spec.text);
  // Makes an empty entry, so that the destructor finds the window even if it never receives a
  // recorded message.
  impl_->windows[window];
  return FromHwnd(window);
}

// Works only on the thread that created the window, as DestroyWindow demands.
void TestSide::destroy_window(Hwnd window) { ::DestroyWindow(ToHwnd(window)); }

// Returns a copy; an unknown or already destroyed window gives an empty list.
std::vector<TestMessage> TestSide::messages(Hwnd window) const {
  auto it = impl_->windows.find(ToHwnd(window));
  return it == impl_->windows.end() ? std::vector<TestMessage>{} : it->second;
}

// ---- Registry ----

void TestSide::set_registry_value(const std::string& path, const std::string& name,
                                  std::uint32_t type, const std::string& bytes) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // path like "Software\\Other" throws before any key is created.
  if (path.rfind(kTestKey, 0) != 0) throw std::invalid_argument("not below the test key: " + path);
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    Fail("RegCreateKeyEx " + path);
  }
  // The bytes go in exactly as given with their own size; a string type needs its terminating NUL
  // inside `bytes`.
  const LONG result = ::RegSetValueExA(key, name.c_str(), 0, type,
                                       reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size()));
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) Fail("RegSetValueEx " + name);
}

// ---- Clipboard ----

void TestSide::hold_clipboard(bool held) {
  Impl& impl = *impl_;
  // The thread being joinable is the record of "held", so repeating a call with the same value
  // does nothing.
  if (held == impl.holder.joinable()) return;
  if (!held) {
    {
      // Setting the flag under the mutex keeps the holder from missing the wake-up between testing
      // `release` and going to sleep.
      std::lock_guard<std::mutex> lock(impl.mutex);
      impl.release = true;
    }
    impl.changed.notify_all();
    // After the join the clipboard is closed again, so the caller can open it right away.
    impl.holder.join();
    return;
  }
  // Cleared before the thread starts, as an earlier hold leaves both flags set; no lock is needed
  // while no holder runs.
  impl.holding = false;
  impl.release = false;
  impl.holder = std::thread([&impl] {
    // Opened for a window of its own, as another program does: Wine lets a second
    // OpenClipboard(NULL) of the same process through.
    HWND owner = ::CreateWindowExA(0, "STATIC", "Kestavo clipboard holder", WS_POPUP, 0, 0, 0,
                                   0, nullptr, nullptr, nullptr, nullptr);
    bool opened = false;
    // Another program may have the clipboard open for a moment, so it tries up to 200 times with 5
    // ms pauses, about one second.
    for (int attempt = 0; attempt < 200 && !opened; ++attempt) {
      opened = ::OpenClipboard(owner) != FALSE;
      if (!opened) ::Sleep(5);
    }
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.holding = opened;
    impl.changed.notify_all();
    // Sleeps with the clipboard open and the mutex free. It waits even if opening failed, so both
    // cases end through the same release and join.
    impl.changed.wait(lock, [&impl] { return impl.release; });
    if (opened) ::CloseClipboard();
    if (owner != nullptr) ::DestroyWindow(owner);
  });
  std::unique_lock<std::mutex> lock(impl.mutex);
  impl.changed.wait_for(lock, std::chrono::seconds(5), [&impl] { return impl.holding; });
  if (!impl.holding) {
    // The nested call locks the same mutex, which is not recursive, so keeping it here would
    // deadlock.
    lock.unlock();
    hold_clipboard(false);
    throw std::runtime_error("the second thread could not open the clipboard");
  }
}

std::optional<std::string> TestSide::clipboard_text() {
  if (!::OpenClipboard(nullptr)) Fail("OpenClipboard");
  std::optional<std::string> text;
  // The handle belongs to the clipboard: it is locked and copied, but not freed. Without text the
  // result stays nullopt.
  if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
      // The block can be larger than the text, so reading stops at the NUL, or at the block's end
      // when there is none.
      text = std::string(bytes, strnlen(bytes, ::GlobalSize(data)));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

void TestSide::put_clipboard_text(const std::string& text) {
  if (!::OpenClipboard(nullptr)) Fail("OpenClipboard");
  ::EmptyClipboard();
  // SetClipboardData needs movable memory, and CF_TEXT needs the closing NUL, hence the extra
  // byte.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory != nullptr) {
    std::memcpy(::GlobalLock(memory), text.c_str(), text.size() + 1);
    ::GlobalUnlock(memory);
    // On success the system owns the block; only a refused one is still ours to free.
    if (::SetClipboardData(CF_TEXT, memory) == nullptr) ::GlobalFree(memory);
  }
  ::CloseClipboard();
}

// ---- Files ----

std::string TestSide::temp_folder() {
  char base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) Fail("GetTempPath");
  std::string root(base, length);
  if (!root.empty() && root.back() == '\\') root.pop_back();
  // The process id separates parallel test runs and the counter separates folders of one run.
  // Names already present, perhaps left by an earlier process with the same id, are skipped.
  for (unsigned n = 0;; ++n) {
    const std::string folder = root + "\\KestavoContract-" +
                               std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
    if (::CreateDirectoryA(folder.c_str(), nullptr)) {
      impl_->folders.push_back(folder);
      return folder;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS || n > 1000) Fail("CreateDirectory " + folder);
  }
}

void TestSide::put_file(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS empties an existing file, so the old contents do not remain behind shorter new
  // ones.
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file.valid() || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                    &written, nullptr)) {
    Fail("put_file " + path);
  }
}

std::optional<std::string> TestSide::contents(const std::string& path) {
  // Shares everything, so a file can be read while other handles to it are open. One held by
  // lock() still refuses and gives nullopt, as a missing file does.
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, which is why the count is tested too.
  while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

bool TestSide::set_read_only(const std::string& path, bool on) {
  if (!::SetFileAttributesA(path.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) {
    Fail("SetFileAttributes " + path);
  }
  if (!on) return true;
  // Wine keeps the attribute as Unix permissions, which do not stop root.
  UniqueHandle probe(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // If opening for writing works, the attribute has no effect here. OPEN_EXISTING leaves the
  // contents alone.
  return !probe.valid();
}

bool TestSide::set_hidden(const std::string& path) {
  if (!::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN)) return false;
  // Read back, because success of the set call alone does not show that the file system kept the
  // attribute.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

void TestSide::lock(const std::string& path, bool on) {
  // An earlier handle is closed first; since it shares nothing, it would make the new open fail.
  impl_->locks.erase(path);
  if (!on) return;
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("lock " + path);
  impl_->locks[path] = std::move(file);
}

void TestSide::hold_open(const std::string& path, bool on) {
  impl_->holds.erase(path);
  if (!on) return;
  // FILE_SHARE_DELETE is left out, so others can read and write the file but not delete or rename
  // it.
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("hold_open " + path);
  impl_->holds[path] = std::move(file);
}

std::vector<std::string> TestSide::names(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA entry;
  HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") out.push_back(name);
  } while (::FindNextFileA(find, &entry));
  ::FindClose(find);
  // The search order depends on the file system; sorting lets tests compare with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

bool TestSide::folder_exists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // An existing plain file also gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// ---- The system ----

std::string TestSide::decimal_separator() {
  char buffer[8] = {};
  if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) <= 0) {
    return ".";
  }
  return buffer;
}

std::string TestSide::system_folder() {
  char buffer[MAX_PATH + 1];
  const UINT length = ::GetSystemDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, length);
}

}  // namespace kestavo::win32
