// What the parts of the stand-in Google Earth share: its options, its widgets, its
// Places and what it knows of the car, and the journal (earth_main.cpp).
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "earth/xml_reader.h"
#include "sim_apps/earth_widgets.h"

namespace kestavo::earth_standin {

using earth_widgets::Kind;
using earth_widgets::Place;
using earth_widgets::WidgetSpec;

constexpr UINT_PTR kTimerDie = 1;
constexpr UINT_PTR kTimerHang = 2;
constexpr UINT_PTR kTimerMaxLife = 3;
constexpr UINT_PTR kTimerQuit = 4;
constexpr UINT_PTR kTimerLinkBase = 100;

struct Options {
  std::string journal;
  std::string file;
  int generation = 4;
  bool ignore_close = false;
  bool do_register = false;
  int die_after = 0;
  int quit_after = 0;
  int slow_close_ms = 0;
  int hang_after = 0;
  int max_life = 180000;
  long slow_key = -1;
  int slow_key_ms = 0;
  std::string leave_out;
};

struct Widget {
  WidgetSpec spec;
  std::string path;  // names from the main window down, "/"-separated
  HWND hwnd = nullptr;
  HWND original_parent = nullptr;
  std::string typed;  // edits: the text typed so far
};

struct PlaceEntry {
  NetworkLink link;
  std::string kml;  // what a cut puts on the clipboard
  UINT_PTR timer = 0;
};

struct CarState {
  bool known = false;
  View view;
  int darkness = 0;
  int reads = 0;
};

// The process's one stand-in. Plain pointer set once in WinMain; window procedures
// reach it through it.
struct Earth {
  Options options;
  FILE* journal = nullptr;
  std::vector<std::unique_ptr<Widget>> widgets;
  std::vector<PlaceEntry> places;
  int selected = -1;
  bool fly_tab = true;
  CarState car;
  XmlReader* xml = nullptr;
  UINT_PTR next_timer = kTimerLinkBase;
  DWORD start_tick = 0;
};

// Set by Run for the process's whole run.
extern Earth* g_earth;

// A line of the journal: the milliseconds since the start, then the text.
void Journal(const char* format, ...);
// The first widget of a kind; null when there is none.
Widget* Find(Kind kind);
// Repaints the widgets of a kind.
void Redraw(Kind kind);

}  // namespace kestavo::earth_standin
