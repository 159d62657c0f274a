#include "com/com_error.h"

#include <oleauto.h>

#include "com/guids.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {
namespace {

using win32::Bstr;
using win32::ComPtr;

constexpr wchar_t kSource[] = L"Kestavo";

BSTR WideBstr(const std::string& ansi) noexcept {
  try {
    return win32::BstrFromAnsi(ansi);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// As the classic runtime builds it.
HRESULT ScodeOf(int number) {
  if (number < 0) return static_cast<HRESULT>(number);
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<unsigned>(number) & 0xFFFFu);
}

HRESULT ToException(const CallError& error, EXCEPINFO* info) {
  if (info) {
    *info = EXCEPINFO{};
    info->bstrSource = SysAllocString(kSource);
    info->bstrDescription = WideBstr(error.description);
    info->scode = ScodeOf(error.number);
  }
  return DISP_E_EXCEPTION;
}

HRESULT ToErrorInfo(const CallError& error) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    create->SetGUID(IID__DVExtension);
    create->SetSource(const_cast<LPOLESTR>(kSource));
    Bstr description(WideBstr(error.description));
    create->SetDescription(description.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put())))) {
      SetErrorInfo(0, info.get());
    }
  }
  return ScodeOf(error.number);
}

}  // namespace kestavo::com
