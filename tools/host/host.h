// What the parts of the stand-in front end share: its options and state, the
// transcript, and the calls into Kestavo's extension object (host_main.cpp).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/standin_objects.h"

namespace kestavo::host_standin {

struct Options {
  std::string script, transcript, nmea, snapshot_marker;
  int gps_interval = 250;
  bool metric = true;
  bool no_extension = false;
};

struct Host {
  Options options;
  FILE* transcript = nullptr;
  HWND main = nullptr, pic = nullptr, lamps = nullptr;
  Form* form = nullptr;
  Gps* gps = nullptr;
  IDispatch* extension = nullptr;
  std::vector<std::string> used;
  int failures = 0;
  bool stopped = false;  // @stop-if-failed met a failure: the script ends
  DWORD start = 0;
};

// The process's one front end, set by Run for its whole run.
extern Host* g_host;

// A line of the transcript: the milliseconds since the start, then the text.
void Say(const char* format, ...);
// A step that failed: counted (the exit code) and written to the transcript.
void Fail(const char* what, const std::string& detail);
// The first use of a member of one of the host's objects, to the transcript.
void NoteUse(const std::string& what);
std::string Hex(HRESULT hr);

// Pumps this thread's messages for `ms` milliseconds.
void Pump(DWORD ms);
// ReturnLabel / ReturnIndicator with typed by-reference strings; *ok tells whether
// the call worked.
std::string Ask(const wchar_t* member, const std::string& what, bool* ok);
// A skin command through ProcessCommand, and the host commands it gives back.
void ProcessCommand(const std::string& command, int depth);
// Creates "Kestavo.DVExtension" late-bound / releases it (its shutdown runs).
void CreateExtension();
void Release();

}  // namespace kestavo::host_standin
