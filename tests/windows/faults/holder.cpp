// fault-holder.exe: another program that gets in Kestavo's way, for the fault tests.
//
//   fault-holder.exe (--lock <path> | --clipboard) --ready <file> --until-gone <file>
//
// --lock opens the file (made if missing) without sharing anything, as an editor or
// a virus scanner may; --clipboard opens the clipboard and keeps it open. Once it
// holds, it creates the --ready file; it lets go when the --until-gone file no longer
// exists, or after 60 s at the latest, so that no test leaves it behind.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string lock, ready, until_gone;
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
  } else if (!OpenClipboard(nullptr)) {
    std::fprintf(stderr, "fault-holder: cannot open the clipboard (%lu)\n", GetLastError());
    return 1;
  }
  HANDLE r = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (r != INVALID_HANDLE_VALUE) CloseHandle(r);
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(until_gone.c_str()) != INVALID_FILE_ATTRIBUTES &&
         GetTickCount() - start < 60000) {
    Sleep(50);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (clipboard) CloseClipboard();
  return 0;
}
