#include "com/extension_engine.h"

#include "com/automation.h"
#include "core/context.h"
#include "extension/dv_extension.h"
#include "platform/win32/win32_platform.h"

namespace kestavo::com {
namespace {

// What the objects of one stretch of use share.
struct Desktop {
  DispatchAutomation automation;
  win32::Win32Platform windows;
  Platform platform = windows.platform(automation);
};

std::shared_ptr<Desktop> SharedDesktop() {
  // One thread (the front end's) makes and releases the objects.
  static std::weak_ptr<Desktop> current;
  std::shared_ptr<Desktop> desktop = current.lock();
  if (!desktop) {
    desktop = std::make_shared<Desktop>();
    current = desktop;
  }
  return desktop;
}

class ExtensionEngine final : public Engine {
 public:
  ExtensionEngine()
      : desktop_(SharedDesktop()),
        extension_(Context{desktop_->platform, SharedState::Process(), TimerForm::Process()}) {
    extension_.Class_Initialize();
  }

  void Terminate() override { extension_.Class_Terminate(); }
  std::int16_t ProcessCommand(std::string& CMD, const ObjectRef& frm) override {
    return extension_.ProcessCommand(CMD, frm);
  }
  std::string ReturnLabel(const std::string& LBL, const std::string& FMT) override {
    return extension_.ReturnLabel(LBL, FMT);
  }
  std::string ReturnIndicator(const std::string& IND) override {
    return extension_.ReturnIndicator(IND);
  }

 private:
  std::shared_ptr<Desktop> desktop_;
  DVExtension extension_;
};

}  // namespace

std::unique_ptr<Engine> MakeExtensionEngine() { return std::make_unique<ExtensionEngine>(); }

}  // namespace kestavo::com
