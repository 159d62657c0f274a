// fault-holder.exe: another program that gets in Kestavo's way, for the fault tests.
//
//   fault-holder.exe (--lock <path> | --clipboard) --ready <file> --until-gone <file>
//                    [--let-go-on <file> <text>]
//
// --lock opens the file (made if missing) without sharing anything, as an editor or
// a virus scanner may; --clipboard opens the clipboard (for a hidden window of its
// own) and keeps it open. Once it
// holds, it creates the --ready file; it lets go when the --until-gone file no longer
// exists, or after 60 s at the latest, so that no test leaves it behind. With
// --let-go-on it lets go as soon as <text> appears in <file> beyond what the file held
// when it got hold (a journal that another program is writing).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// The whole file, shared with its writer; "" when it cannot be read.
std::string Contents(const std::string& path) {
  std::string bytes;
  if (path.empty()) return bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

int main(int argc, char** argv) {
  std::string lock, ready, until_gone, watch, watch_text;
  bool clipboard = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--lock") {
      lock = next;
      ++i;
    } else if (a == "--clipboard") {
      clipboard = true;
    } else if (a == "--ready") {
      ready = next;
      ++i;
    } else if (a == "--until-gone") {
      until_gone = next;
      ++i;
    } else if (a == "--let-go-on") {
      watch = next;
      watch_text = i + 2 < argc ? argv[i + 2] : "";
      i += 2;
    } else {
      std::fprintf(stderr, "fault-holder: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if ((lock.empty() == !clipboard) || ready.empty() || until_gone.empty()) {
    std::fprintf(stderr, "usage: fault-holder (--lock <path> | --clipboard) --ready <file> "
                         "--until-gone <file>\n");
    return 2;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  if (!lock.empty()) {
    held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "fault-holder: cannot open %s (%lu)\n", lock.c_str(), GetLastError());
      return 1;
    }
  } else if (!OpenClipboard(
                 // Opened for a window of its own: Wine lets a second opener without
                 // a window share an open made without one.
                 CreateWindowA("STATIC", "fault-holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr))) {
    std::fprintf(stderr, "fault-holder: cannot open the clipboard (%lu)\n", GetLastError());
    return 1;
  }
  HANDLE r = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (r != INVALID_HANDLE_VALUE) CloseHandle(r);
  const std::string::size_type seen = Contents(watch).size();
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(until_gone.c_str()) != INVALID_FILE_ATTRIBUTES &&
         GetTickCount() - start < 60000) {
    if (!watch.empty() && Contents(watch).find(watch_text, seen) != std::string::npos) break;
    Sleep(watch.empty() ? 50 : 5);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (clipboard) CloseClipboard();
  return 0;
}
