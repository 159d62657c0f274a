#include "host/standin_objects.h"

#include <algorithm>

namespace kestavo::host_standin {
namespace {

bool IsGet(WORD flags) { return (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0; }
bool IsPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

}  // namespace

PictureBox::PictureBox(HWND hwnd, UseLog log)
    : DispatchServer({L"hwnd", L"Visible"}), hwnd_(hwnd), log_(std::move(log)) {}

HRESULT PictureBox::Member(size_t member, WORD flags, std::vector<VARIANT>& args,
                           VARIANT* result) {
  log_("pic." + Narrow(name(member).c_str(), name(member).size()) + (IsPut(flags) ? " put" : ""));
  if (member == 0) {
    if (!IsGet(flags) || !args.empty()) return DISP_E_MEMBERNOTFOUND;
    SetLong(result, static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd_)));
    return S_OK;
  }
  if (IsPut(flags)) {
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    VARIANT b;
    VariantInit(&b);
    if (FAILED(VariantChangeType(&b, &args[0], 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
    ShowWindow(hwnd_, b.boolVal ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  SetBool(result, IsWindowVisible(hwnd_) != FALSE);
  return S_OK;
}

Form::Form(HWND picture_box, UseLog log)
    : DispatchServer({L"Tag", L"appwindow", L"pic"}),
      pic_(new PictureBox(picture_box, log)),
      log_(std::move(log)) {}

Form::~Form() { pic_->Release(); }

HRESULT Form::Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  log_("frm." + Narrow(name(member).c_str(), name(member).size()) + (IsPut(flags) ? " put" : ""));
  switch (member) {
    case 0:
      if (IsPut(flags)) {
        VARIANT t;
        VariantInit(&t);
        if (args.size() != 1 || FAILED(VariantChangeType(&t, &args[0], 0, VT_BSTR))) {
          return DISP_E_TYPEMISMATCH;
        }
        tag_ = Narrow(t.bstrVal);
        VariantClear(&t);
        return S_OK;
      }
      SetText(result, tag_);
      return S_OK;
    case 1:
      if (IsPut(flags)) return DISP_E_MEMBERNOTFOUND;
      SetText(result, appwindow_);
      return S_OK;
    default: {
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT n;
      VariantInit(&n);
      if (FAILED(VariantChangeType(&n, &args[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
      if (n.lVal != 5) return DISP_E_BADINDEX;
      SetObject(result, pic_);
      return S_OK;
    }
  }
}

Sdk::Sdk(bool metric, UseLog log)
    : DispatchServer({L"getinfo"}), metric_(metric), log_(std::move(log)) {}

HRESULT Sdk::Member(size_t, WORD, std::vector<VARIANT>& args, VARIANT* result) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  VARIANT t;
  VariantInit(&t);
  if (FAILED(VariantChangeType(&t, &args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  std::string what = Narrow(t.bstrVal);
  VariantClear(&t);
  log_("sdk.getinfo " + what);
  if (_stricmp(what.c_str(), "=$ISUNITS$") == 0) {
    SetBool(result, metric_);
  } else {
    SetText(result, "");
  }
  return S_OK;
}

Gps::Gps(std::vector<nmea::Fix> fixes, UseLog log)
    : DispatchServer({L"valid", L"Lat", L"Lon", L"Alt", L"speed", L"Hdg", L"Sats"}),
      fixes_(std::move(fixes)),
      log_(std::move(log)) {
  // Start at the first usable fix, so that a replay shows the car from its start.
  auto first = std::find_if(fixes_.begin(), fixes_.end(), [](const nmea::Fix& f) {
    return f.valid;
  });
  index_ = first == fixes_.end() ? 0 : static_cast<size_t>(first - fixes_.begin());
  if (!fixes_.empty()) fix_ = fixes_[index_];
}

void Gps::Advance() {
  if (fixes_.empty()) return;
  index_ = (index_ + 1) % fixes_.size();
  fix_ = fixes_[index_];
}

HRESULT Gps::Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  if (IsPut(flags) || !args.empty()) return DISP_E_MEMBERNOTFOUND;
  log_("gps." + Narrow(name(member).c_str(), name(member).size()));
  switch (member) {
    case 0: SetBool(result, fix_.valid); break;
    case 1: SetDouble(result, fix_.Lat); break;
    case 2: SetDouble(result, fix_.Lon); break;
    case 3: SetDouble(result, fix_.Alt); break;
    case 4: SetDouble(result, fix_.speed); break;
    case 5: SetDouble(result, fix_.Hdg); break;
    default: SetShort(result, static_cast<short>(std::clamp(fix_.Sats, 0, 32767))); break;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IDispatch* object = make_();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

}  // namespace kestavo::host_standin
