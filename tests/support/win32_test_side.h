// The tests' side of the real desktop: what other programs and the user do around
// the code under test. A test makes a TestSide, sets the scene with it, runs the
// platform's calls and looks at the outcome through it. Everything it made (windows,
// registry keys below kTestKey, a temporary folder, file handles, a held clipboard)
// goes again with it. This header does not include <windows.h>.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_manager.h"

namespace kestavo::win32 {

// Below HKEY_CURRENT_USER; deleted with everything below it when the side goes.
inline constexpr char kTestKey[] = "Software\\KestavoContractTest";
// The test windows answer SendMessage of this message with wparam * 2 + lparam.
inline constexpr std::uint32_t kTestMessage = 0x8001;  // WM_APP + 1

struct TestWindowSpec {
  std::string class_name = "KestavoContract";
  std::string text;
  Hwnd parent = 0;  // 0: a top-level popup window without a frame
  Rect rect;        // relative to the parent's client area (screen if top-level)
  std::uint32_t style = 0;  // WS_POPUP or WS_CHILD is added
};

struct TestMessage {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  friend bool operator==(const TestMessage&, const TestMessage&) = default;
};

class TestSide {
 public:
  TestSide();
  ~TestSide();
  TestSide(const TestSide&) = delete;
  TestSide& operator=(const TestSide&) = delete;

  // ---- Windows of the test's thread ----
  Hwnd create_window(const TestWindowSpec& spec);
  void destroy_window(Hwnd window);
  // The messages from WM_APP up that the window received, oldest first.
  std::vector<TestMessage> messages(Hwnd window) const;

  // ---- Registry: `path` is below HKEY_CURRENT_USER and must start with kTestKey ----
  void set_registry_value(const std::string& path, const std::string& name, std::uint32_t type,
                          const std::string& bytes);

  // ---- Clipboard, as another program ----
  // A second thread opens the clipboard and keeps it open until released.
  void hold_clipboard(bool held);
  std::optional<std::string> clipboard_text();
  void put_clipboard_text(const std::string& text);

  // ---- Files: paths are Windows paths ----
  // A new empty folder below the user's temporary folder, without a trailing
  // backslash; removed with everything in it when the side goes.
  std::string temp_folder();
  void put_file(const std::string& path, const std::string& bytes);
  std::optional<std::string> contents(const std::string& path);
  // False when the attribute, though set, does not stop writing (Wine run as root).
  bool set_read_only(const std::string& path, bool on);
  // False when the file system does not keep the attribute.
  bool set_hidden(const std::string& path);
  // Another program holds the file open without sharing / sharing reading and
  // writing but not deletion.
  void lock(const std::string& path, bool on);
  void hold_open(const std::string& path, bool on);
  std::vector<std::string> names(const std::string& folder);
  bool folder_exists(const std::string& path);

  // ---- The system ----
  std::string decimal_separator();
  std::string system_folder();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestavo::win32
