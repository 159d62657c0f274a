#include "com/module.h"

#include <oleauto.h>

#include <string>

#include "platform/win32/win32_util.h"

namespace kestavo::com {

HRESULT LoadOwnTypeLib(ITypeLib** out) {
  const std::wstring path = win32::ModulePath(win32::ThisModule());
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, out);
}

}  // namespace kestavo::com
