// Clock over kernel32's local time and the thread's message queue.
#include <vector>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

std::string FormatWith(int(WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int),
                       const SYSTEMTIME& time) {
  const int size = format(LOCALE_USER_DEFAULT, 0, &time, nullptr, nullptr, 0);
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(size));
  if (format(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer.data(), size) <= 0) return {};
  return std::string(buffer.data());
}

class Win32Clock final : public Clock {
 public:
  double seconds_since_midnight() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
  }

  // The user's short date and long time, as the automation runtime shows Now.
  std::string now_text() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return FormatWith(&::GetDateFormatA, now) + " " + FormatWith(&::GetTimeFormatA, now);
  }

  void sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

  void pump_messages() override {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Not ours to act on: leave it for the thread's own loop.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
};

}  // namespace

std::unique_ptr<Clock> MakeClock() { return std::make_unique<Win32Clock>(); }

}  // namespace kestavo::win32
