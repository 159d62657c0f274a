// The contract suite: the same test bodies run against the simulated desktop and the
// real one, so that the simulation cannot drift from what Windows does.
//
// A ContractDesktop is the platform under test plus the test's side of it: the
// windows, registry values, files and other programs that a test sets up around the
// calls it checks. Each test file derives a fixture from ContractTest and
// instantiates it with KESTAVO_CONTRACT_SUITE; every test then runs once per desktop
// ("Sim", and "Win32" in a Windows build).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kestavo::contract {

inline constexpr std::uint32_t kTestMessage = 0x8001;  // WM_APP + 1, answered wparam*2+lparam
inline constexpr std::uint32_t kWsVisible = 0x10000000;
inline constexpr std::uint32_t kSwpNoZOrder = 0x4;
// Below HKEY_CURRENT_USER; the Win32 desktop deletes it afterwards.
inline constexpr char kTestKey[] = "Software\\KestavoContractTest";

struct TestWindow {
  std::string class_name = "KestavoContract";
  std::string text;
  Hwnd parent = 0;  // 0: top-level, without a frame
  Rect rect;        // relative to the parent (screen if top-level)
  std::uint32_t style = 0;
};

// `window` in the type that a desktop makes its windows from, whose fields share its names.
template <typename Made>
Made MadeAs(const TestWindow& window) {
  Made made;
  made.class_name = window.class_name;
  made.text = window.text;
  made.parent = window.parent;
  made.rect = window.rect;
  made.style = window.style;
  return made;
}

struct ReceivedMessage {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  friend bool operator==(const ReceivedMessage&, const ReceivedMessage&) = default;
};

class ContractDesktop {
 public:
  virtual ~ContractDesktop() = default;

  virtual Platform platform() = 0;
  // Whether time is real (the timing checks then allow for a busy machine).
  virtual bool real_time() const = 0;
  // The thread sits in its message loop for `milliseconds`.
  virtual void idle(std::uint32_t milliseconds) = 0;

  // A window of the test's own thread. It answers kTestMessage with wparam * 2 +
  // lparam and leaves every other message to the default handling.
  virtual Hwnd create_window(const TestWindow& spec) = 0;
  // The messages from WM_APP up that it received, oldest first.
  virtual std::vector<ReceivedMessage> messages(Hwnd window) = 0;

  // A value below HKEY_CURRENT_USER\`path` (path starts with kTestKey).
  virtual void set_registry_value(const std::string& path, const std::string& name,
                                  std::uint32_t type, const std::string& bytes) = 0;

  // Another program holds the clipboard open, or lets it go.
  virtual void hold_clipboard(bool held) = 0;
  // The clipboard's text as another program sees it / sets it.
  virtual std::optional<std::string> clipboard_text() = 0;
  virtual void put_clipboard_text(const std::string& text) = 0;

  // An empty folder for the test, as a Windows path without a trailing backslash.
  virtual std::string folder() = 0;
  virtual void put_file(const std::string& path, const std::string& bytes) = 0;
  virtual std::optional<std::string> contents(const std::string& path) = 0;
  // False when the desktop does not enforce it (Wine run as root writes anyway).
  virtual bool set_read_only(const std::string& path, bool on) = 0;
  // False when the desktop cannot keep the attribute (Wine on some file systems).
  virtual bool set_hidden(const std::string& path) = 0;
  virtual void lock(const std::string& path, bool on) = 0;
  virtual void hold_open(const std::string& path, bool on) = 0;
  virtual std::vector<std::string> names(const std::string& folder) = 0;
  virtual bool folder_exists(const std::string& path) = 0;

  virtual std::string decimal_separator() = 0;
  // A command line of a program that starts and ends by itself.
  virtual std::string existing_program() = 0;
};

struct DesktopFactory {
  std::string name;
  std::function<std::unique_ptr<ContractDesktop>()> make;
};

std::unique_ptr<ContractDesktop> MakeSimDesktop();
#if KESTAVO_CONTRACT_WIN32
std::unique_ptr<ContractDesktop> MakeWin32Desktop();
#endif

inline std::vector<DesktopFactory> ContractDesktops() {
  std::vector<DesktopFactory> out{{"Sim", &MakeSimDesktop}};
#if KESTAVO_CONTRACT_WIN32
  out.push_back({"Win32", &MakeWin32Desktop});
#endif
  return out;
}

inline std::string DesktopName(const ::testing::TestParamInfo<DesktopFactory>& param) {
  return param.param.name;
}

class ContractTest : public ::testing::TestWithParam<DesktopFactory> {
 protected:
  ContractTest() : desktop_(GetParam().make()), platform_(desktop_->platform()) {}

  ContractDesktop& desktop() { return *desktop_; }
  Platform& platform() { return platform_; }
  bool on_win32() const { return GetParam().name == "Win32"; }

 private:
  std::unique_ptr<ContractDesktop> desktop_;
  Platform platform_;
};

}  // namespace kestavo::contract

#define KESTAVO_CONTRACT_SUITE(fixture)                                                \
  INSTANTIATE_TEST_SUITE_P(Desktops, fixture,                                          \
                           ::testing::ValuesIn(::kestavo::contract::ContractDesktops()), \
                           ::kestavo::contract::DesktopName)
