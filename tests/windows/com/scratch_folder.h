// The folders that the COM tests and the lifetime client copy the DLL and its data
// files into for one run.
#pragma once

#include <windows.h>

#include <string>

namespace kestavo::com {

// Deletes the files directly in `folder`, then the folder. Best effort: what cannot be
// deleted (a file still loaded, a subfolder) stays, and nothing is reported.
inline void RemoveScratchFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace kestavo::com
