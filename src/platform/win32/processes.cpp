// Processes over CreateProcessA; the handles of the new process are closed at once.
#include <vector>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

class Win32Processes final : public Processes {
 public:
  void start(const std::string& command_line, int show_command) override {
    if (command_line.find_first_not_of(' ') == std::string::npos) {
      throw Failure(kErrInvalidCall);
    }
    // CreateProcessA may write into the command line.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show_command);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info)) {
      throw Failure(kErrFileNotFound);
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
  }
};

}  // namespace

std::unique_ptr<Processes> MakeProcesses() { return std::make_unique<Win32Processes>(); }

}  // namespace kestavo::win32
