/*
 * Reads KML into plain structs by driving MSXML through IDispatch, with members looked up by name
 * on each call. The constructor settles which parser class can be created, Load makes a new
 * document from it for each request, and the public readers walk that document with
 * getElementsByTagName. Small owning wrappers release COM objects and variants as they go out of
 * scope, so early returns need no cleanup. Missing elements turn into empty text and zeros rather
 * than errors.
 */
#include "earth/xml_reader.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <utility>

#include "standin/ansi_text.h"

namespace kestavo::earth_standin {
namespace {

using standin::Narrow;
using standin::Wide;

// An owned VARIANT.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  // A copy would make two destructors clear the same string or object.
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

// An owned IDispatch reached by member name.
class Disp {
 public:
  Disp() = default;
  // Takes over the caller's reference without AddRef; the destructor gives it back.
  explicit Disp(IDispatch* p) : p_(p) {}
  ~Disp() {
    if (p_) p_->Release();
  }
  Disp(Disp&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Disp& operator=(Disp&& o) noexcept {
    // The old pointer moves into o and is released when o is destroyed.
    std::swap(p_, o.p_);
    return *this;
  }
  explicit operator bool() const { return p_ != nullptr; }

  // args in call order; they are copied into the call and not owned.
  bool Invoke(const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args,
              VARIANT* result) const {
    // An empty Disp fails every call, so a chain such as list.Item(0).Text() ends in empty text
    // without a check at each step.
    if (!p_) return false;
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (FAILED(p_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) return false;
    std::vector<VARIANT> rev(args.begin(), args.end());
    // IDispatch expects the last argument first in rgvarg.
    std::vector<VARIANT> reversed(rev.rbegin(), rev.rend());
    DISPPARAMS dp{};
    dp.cArgs = static_cast<UINT>(reversed.size());
    dp.rgvarg = reversed.empty() ? nullptr : reversed.data();
    // A property put must pass the new value as an argument named DISPID_PROPERTYPUT.
    DISPID put_id = DISPID_PROPERTYPUT;
    if (flags & DISPATCH_PROPERTYPUT) {
      dp.cNamedArgs = 1;
      dp.rgdispidNamedArgs = &put_id;
    }
    return SUCCEEDED(p_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result, nullptr,
                                nullptr));
  }
  bool PutBool(const wchar_t* name, bool value) const {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return Invoke(name, DISPATCH_PROPERTYPUT, {v}, nullptr);
  }
  // A method with one text argument giving an object (or a flag, read by CallFlag).
  Disp CallObject(const wchar_t* name, const std::wstring& arg) const {
    Var r;
    const bool ok = CallWithText(name, arg, r);
    return TakeObject(ok, r);
  }
  bool CallFlag(const wchar_t* name, const std::wstring& arg) const {
    Var r;
    return CallWithText(name, arg, r) && r.v.vt == VT_BOOL && r.v.boolVal != VARIANT_FALSE;
  }
  bool CallWithText(const wchar_t* name, const std::wstring& arg, Var& result) const {
    BSTR b = SysAllocStringLen(arg.data(), static_cast<UINT>(arg.size()));
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;
    const bool ok = Invoke(name, DISPATCH_METHOD, {v}, &result.v);
    // v only borrows b, so the string is freed here, once, whether or not the call worked.
    SysFreeString(b);
    return ok;
  }
  Disp Item(long index) const {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = index;
    Var r;
    bool ok = Invoke(L"item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {v}, &r.v);
    return TakeObject(ok, r);
  }
  long Length() const {
    Var r;
    if (!Invoke(L"length", DISPATCH_PROPERTYGET, {}, &r.v)) return 0;
    // The count is converted in place, so a server may answer in another numeric type.
    if (FAILED(VariantChangeType(&r.v, &r.v, 0, VT_I4))) return 0;
    return r.v.lVal;
  }
  std::string Text() const {
    Var r;
    if (!Invoke(L"text", DISPATCH_PROPERTYGET, {}, &r.v) || r.v.vt != VT_BSTR) return {};
    return Narrow(r.v.bstrVal, SysStringLen(r.v.bstrVal));
  }
  // The text of the first descendant element called `tag`, or "" without one.
  std::string ChildText(const wchar_t* tag) const {
    // The search covers all levels below this element, in document order, not just direct
    // children.
    Disp list = CallObject(L"getElementsByTagName", tag);
    if (!list || list.Length() == 0) return {};
    return list.Item(0).Text();
  }
  Disp First(const wchar_t* tag) const {
    Disp list = CallObject(L"getElementsByTagName", tag);
    if (!list || list.Length() == 0) return {};
    return list.Item(0);
  }

 private:
  static Disp TakeObject(bool ok, Var& r) {
    if (!ok || r.v.vt != VT_DISPATCH || !r.v.pdispVal) return {};
    IDispatch* p = r.v.pdispVal;
    // The Var still holds its own reference and drops it on destruction, so the returned Disp
    // needs one of its own.
    p->AddRef();
    return Disp(p);
  }
  IDispatch* p_ = nullptr;
};

// Text without a leading number, including the empty text of a missing element, gives 0.
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

struct XmlReader::Doc {
  Disp d;
};

XmlReader::XmlReader() {
  for (const char* id : {"Msxml2.DOMDocument.6.0", "Msxml2.DOMDocument.3.0"}) {
    CLSID clsid;
    if (SUCCEEDED(CLSIDFromProgID(Wide(id).c_str(), &clsid))) {
      IDispatch* p = nullptr;
      // Being registered is not enough: an instance is created and released at once to prove that
      // the class can be used.
      if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&p)))) {
        p->Release();
        prog_id_ = id;
        return;
      }
    }
  }
}

XmlReader::~XmlReader() = default;

bool XmlReader::Load(Doc& doc, const std::string& source, bool is_file) {
  if (prog_id_.empty()) {
    last_error_ = "no MSXML DOMDocument class";
    return false;
  }
  CLSID clsid;
  IDispatch* p = nullptr;
  if (FAILED(CLSIDFromProgID(Wide(prog_id_).c_str(), &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&p)))) {
    last_error_ = "cannot create " + prog_id_;
    return false;
  }
  doc.d = Disp(p);
  // With async left on, load could return before the document is parsed.
  doc.d.PutBool(L"async", false);
  doc.d.PutBool(L"resolveExternals", false);
  doc.d.PutBool(L"validateOnParse", false);
  // load takes a path and loadXML takes the markup itself; both answer with a flag.
  bool ok = doc.d.CallFlag(is_file ? L"load" : L"loadXML", Wide(source));
  if (!ok) last_error_ = (is_file ? "cannot load " : "cannot parse ") + source.substr(0, 200);
  return ok;
}

namespace {

std::vector<NetworkLink> Links(const Disp& root) {
  std::vector<NetworkLink> links;
  Disp list = root.CallObject(L"getElementsByTagName", L"NetworkLink");
  long n = list ? list.Length() : 0;
  for (long i = 0; i < n; ++i) {
    Disp link = list.Item(i);
    NetworkLink l;
    l.name = link.ChildText(L"name");
    l.href = link.ChildText(L"href");
    l.refresh_seconds = Number(link.ChildText(L"refreshInterval"));
    links.push_back(std::move(l));
  }
  return links;
}

}  // namespace

std::optional<std::vector<NetworkLink>> XmlReader::LinksOfFile(const std::string& path) {
  Doc doc;
  if (!Load(doc, path, true)) return std::nullopt;
  return Links(doc.d);
}

std::optional<std::vector<NetworkLink>> XmlReader::LinksOfText(const std::string& text) {
  Doc doc;
  if (!Load(doc, text, false)) return std::nullopt;
  return Links(doc.d);
}

std::optional<View> XmlReader::ViewOfFile(const std::string& path) {
  Doc doc;
  if (!Load(doc, path, true)) return std::nullopt;
  View v;
  // Only the first LookAt, Placemark and GroundOverlay in the document count, and a file without
  // them still gives a View, with default values.
  if (Disp look = doc.d.First(L"LookAt")) {
    v.has_look_at = true;
    v.longitude = Number(look.ChildText(L"longitude"));
    v.latitude = Number(look.ChildText(L"latitude"));
    v.heading = Number(look.ChildText(L"heading"));
    v.tilt = Number(look.ChildText(L"tilt"));
    v.range = Number(look.ChildText(L"range"));
  }
  if (Disp placemark = doc.d.First(L"Placemark")) v.placemark_name = placemark.ChildText(L"name");
  if (Disp overlay = doc.d.First(L"GroundOverlay")) {
    std::string color = overlay.ChildText(L"color");
    if (color.size() >= 2) {
      v.has_overlay = true;
      // The first two hex digits are the alpha: "7f00ff00" gives "7f", which is 127.
      v.overlay_alpha = static_cast<int>(std::strtol(color.substr(0, 2).c_str(), nullptr, 16));
    }
  }
  return v;
}

}  // namespace kestavo::earth_standin
