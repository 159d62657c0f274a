// The real desktop as a contract desktop.
#include <chrono>
#include <thread>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "support/win32_test_side.h"
#include "contract/contract_desktop.h"

namespace kestavo::contract {

namespace {

// The contract needs no host objects.
class NoAutomation final : public Automation {
 public:
  ObjectRef create(const std::string&) override { throw Failure(kErrCantCreateObject); }
};

class Win32ContractDesktop final : public ContractDesktop {
 public:
  Platform platform() override { return windows_.platform(automation_); }
  bool real_time() const override { return true; }

  void idle(std::uint32_t milliseconds) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      windows_.clock().pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    windows_.clock().pump_messages();
  }

  Hwnd create_window(const TestWindow& spec) override {
    return side_.create_window(MadeAs<win32::TestWindowSpec>(spec));
  }

  std::vector<ReceivedMessage> messages(Hwnd window) override {
    std::vector<ReceivedMessage> out;
    for (const win32::TestMessage& m : side_.messages(window)) {
      out.push_back({m.message, m.wparam, m.lparam});
    }
    return out;
  }

  void set_registry_value(const std::string& path, const std::string& name, std::uint32_t type,
                          const std::string& bytes) override {
    side_.set_registry_value(path, name, type, bytes);
  }

  void hold_clipboard(bool held) override { side_.hold_clipboard(held); }
  std::optional<std::string> clipboard_text() override { return side_.clipboard_text(); }
  void put_clipboard_text(const std::string& text) override { side_.put_clipboard_text(text); }

  std::string folder() override {
    if (folder_.empty()) folder_ = side_.temp_folder();
    return folder_;
  }
  void put_file(const std::string& path, const std::string& bytes) override {
    side_.put_file(path, bytes);
  }
  std::optional<std::string> contents(const std::string& path) override {
    return side_.contents(path);
  }
  bool set_read_only(const std::string& path, bool on) override {
    return side_.set_read_only(path, on);
  }
  bool set_hidden(const std::string& path) override { return side_.set_hidden(path); }
  void lock(const std::string& path, bool on) override { side_.lock(path, on); }
  void hold_open(const std::string& path, bool on) override { side_.hold_open(path, on); }
  std::vector<std::string> names(const std::string& folder) override {
    return side_.names(folder);
  }
  bool folder_exists(const std::string& path) override { return side_.folder_exists(path); }

  std::string decimal_separator() override { return side_.decimal_separator(); }
  std::string existing_program() override {
    return "\"" + side_.system_folder() + "\\cmd.exe\" /c exit";
  }

 private:
  // The side goes last: its windows and files outlive the platform's calls.
  win32::TestSide side_;
  NoAutomation automation_;
  win32::Win32Platform windows_;
  std::string folder_;
};

}  // namespace

std::unique_ptr<ContractDesktop> MakeWin32Desktop() {
  return std::make_unique<Win32ContractDesktop>();
}

}  // namespace kestavo::contract
