#include "com/class_factory.h"

#include <atomic>
#include <new>

#include "com/com_error.h"
#include "com/extension_object.h"
#include "com/guids.h"
#include "platform/failure.h"

namespace kestavo::com {
namespace {

constinit std::atomic<long> server_locks{0};
// Class factories handed out and not yet released: each one keeps the module loaded.
constinit std::atomic<long> live_factories{0};

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(EngineFactory factory) : factory_(factory) { ++live_factories; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    // Answers from the local copy, as refs_ is gone once the object is deleted.
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ExtensionObject* object = nullptr;
    try {
      object = new ExtensionObject(factory_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const Failure& f) {
      return ScodeOf(f.number());
    } catch (...) {
      return E_UNEXPECTED;
    }
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ++server_locks;
      return S_OK;
    }
    // One unlock too many must not leave the count below zero, where the module
    // could never unload again.
    long held = server_locks.load();
    // A failed exchange reloads `held`, so two unlocks racing for one lock leave 0: the loser sees
    // 0 and stops.
    while (held > 0 && !server_locks.compare_exchange_weak(held, held - 1)) {
    }
    return S_OK;
  }

 private:
  ~ClassFactory() { --live_factories; }

  std::atomic<ULONG> refs_{1};
  EngineFactory factory_;
};

}  // namespace

long ServerLocks() { return server_locks.load(); }

long LiveClassFactories() { return live_factories.load(); }

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out, EngineFactory factory) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_DVExtension)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* object = new (std::nothrow) ClassFactory(factory);
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

}  // namespace kestavo::com
