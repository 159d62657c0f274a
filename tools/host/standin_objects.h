// The stand-in front end's automation objects: the form handed to ProcessCommand,
// its picture box, and the "Drivolan.SDK" and "Drivolan.GPS" classes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/dispatch_server.h"
#include "nmea/nmea.h"

namespace kestavo::host_standin {

// Called with a member's name the first time an object of the host is asked for it.
using UseLog = std::function<void(const std::string& what)>;

class PictureBox : public DispatchServer {
 public:
  PictureBox(HWND hwnd, UseLog log);

 protected:
  HRESULT Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;

 private:
  HWND hwnd_;
  UseLog log_;
};

// Members: Tag, appwindow (the skin shown, "" while none), pic(n): n = 5 is the
// picture box that receives Google Earth.
class Form : public DispatchServer {
 public:
  Form(HWND picture_box, UseLog log);
  ~Form() override;
  void set_appwindow(std::string skin) { appwindow_ = std::move(skin); }
  const std::string& appwindow() const { return appwindow_; }

 protected:
  HRESULT Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;

 private:
  PictureBox* pic_;
  std::string tag_ = "Drivolan stand-in";
  std::string appwindow_;
  UseLog log_;
};

// getinfo("=$ISUNITS$") answers whether the front end shows metric units.
class Sdk : public DispatchServer {
 public:
  Sdk(bool metric, UseLog log);

 protected:
  HRESULT Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;

 private:
  bool metric_;
  UseLog log_;
};

// The current fix of a replayed recording; Advance() steps to the next fix.
class Gps : public DispatchServer {
 public:
  Gps(std::vector<nmea::Fix> fixes, UseLog log);
  void Advance();
  const nmea::Fix& fix() const { return fix_; }
  size_t index() const { return index_; }
  size_t size() const { return fixes_.size(); }

 protected:
  HRESULT Member(size_t member, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;

 private:
  std::vector<nmea::Fix> fixes_;
  size_t index_ = 0;
  nmea::Fix fix_;
  UseLog log_;
};

// A class object that hands out one object (a new one each time when `make` is
// given, else `shared`).
class ClassFactory : public IClassFactory {
 public:
  explicit ClassFactory(std::function<IDispatch*()> make) : make_(std::move(make)) {}
  virtual ~ClassFactory() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::function<IDispatch*()> make_;
  long refs_ = 1;
};

}  // namespace kestavo::host_standin
