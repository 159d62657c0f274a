// The simulated desktop as a contract desktop.
#include <stdexcept>

#include "platform/sim/desktop.h"
#include "contract/contract_desktop.h"

namespace kestavo::contract {

namespace {

constexpr char kFolder[] = "C:\\KestavoContract";
constexpr char kProgram[] = "C:\\Windows\\system32\\cmd.exe";

class SimContractDesktop final : public ContractDesktop {
 public:
  SimContractDesktop() { sim_.files().make_folder(kFolder); }

  Platform platform() override { return sim_.platform(); }
  bool real_time() const override { return false; }
  void idle(std::uint32_t milliseconds) override { sim_.advance(milliseconds); }

  Hwnd create_window(const TestWindow& spec) override {
    const Hwnd window = sim_.windows().create(MadeAs<sim::WindowSpec>(spec));
    sim_.windows().set_handler(
        window, [](Hwnd, const sim::Message& m) -> std::optional<std::intptr_t> {
          if (m.message == kTestMessage) {
            return static_cast<std::intptr_t>(m.wparam * 2) + m.lparam;
          }
          return std::nullopt;
        });
    return window;
  }

  std::vector<ReceivedMessage> messages(Hwnd window) override {
    std::vector<ReceivedMessage> out;
    for (const sim::Message& m : sim_.windows().messages(window)) {
      if (m.message >= 0x8000 && m.message <= 0xBFFF) out.push_back({m.message, m.wparam, m.lparam});
    }
    return out;
  }

  void set_registry_value(const std::string& path, const std::string& name, std::uint32_t type,
                          const std::string& bytes) override {
    sim_.registry().set_raw(kHkeyCurrentUser, path, name, type, bytes);
  }

  void hold_clipboard(bool held) override { sim_.clipboard().hold_open_elsewhere(held); }
  std::optional<std::string> clipboard_text() override { return sim_.clipboard().text(); }
  void put_clipboard_text(const std::string& text) override { sim_.clipboard().put_text(text); }

  std::string folder() override { return kFolder; }
  void put_file(const std::string& path, const std::string& bytes) override {
    sim_.files().put(path, bytes);
  }
  std::optional<std::string> contents(const std::string& path) override {
    return sim_.files().contents(path);
  }
  bool set_read_only(const std::string& path, bool on) override {
    sim_.files().set_read_only(path, on);
    return true;
  }
  bool set_hidden(const std::string& path) override {
    sim_.files().set_hidden(path);
    return true;
  }
  void lock(const std::string& path, bool on) override { sim_.files().lock(path, on); }
  void hold_open(const std::string& path, bool on) override { sim_.files().hold_open(path, on); }
  std::vector<std::string> names(const std::string& folder) override {
    return sim_.files().names(folder);
  }
  bool folder_exists(const std::string& path) override { return sim_.files().folder_exists(path); }

  std::string decimal_separator() override { return sim_.locale().decimal_separator(); }
  std::string existing_program() override {
    sim_.processes().install(kProgram);
    return std::string("\"") + kProgram + "\" /c exit";
  }

 private:
  sim::Desktop sim_;
};

}  // namespace

std::unique_ptr<ContractDesktop> MakeSimDesktop() {
  return std::make_unique<SimContractDesktop>();
}

}  // namespace kestavo::contract
