// The core's context on a fresh simulated desktop with the scripted Google Earth
// installed, the front end's main window "Drivolan" with its picture box, and helpers
// that spell expected window calls the way the desktop records them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "earth/embed.h"
#include "earth/surface.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "sim_apps/scripted_earth.h"
#include "support/expect_lines.h"

namespace kestavo::earth {

using Lines = std::vector<std::string>;

// The picture box's screen rectangle; not Google Earth's own size (640 x 480).
inline constexpr Rect kPictureRect{100, 50, 700, 450};
inline constexpr char kNetKml[] = "C:\\Program Files\\Kestavo\\Net.kml";

// Recorded lines of the window calls, spelt as the simulated desktop prints them.
inline std::string FindLine(Hwnd parent, const std::string& name, Hwnd found) {
  return "FindWindowExA(" + sim::Dec(parent) + ", 0, \"QWidget\", \"" + name + "\") = " +
         sim::Dec(found);
}
inline std::string SendLine(Hwnd window, std::uint32_t message, std::uint64_t wparam,
                            std::uint64_t lparam) {
  return "SendMessageTimeoutA(" + sim::Dec(window) + ", " + sim::Hex(message) + ", " +
         sim::Hex(wparam) + ", " + sim::Hex(lparam) + ", 1000) = 0";
}
inline Lines ClickLines(Hwnd window, std::uint64_t point) {
  return {SendLine(window, kWmLButtonDown, 0, point), SendLine(window, kWmLButtonUp, 0, point)};
}
inline Lines KeyLines(Hwnd window, std::uint64_t key) {
  return {SendLine(window, kWmKeyDown, key, 0), SendLine(window, kWmKeyUp, key, 0)};
}
inline const std::string kControlDown = "keybd_event(0x11, 0, 0, 0)";
inline const std::string kControlUp = "keybd_event(0x11, 0, 0x2, 0)";

// The timer form with its GPS timer and a watchdog timer, loaded and the watchdog
// enabled as at start-up.
inline void SetUpTimerForm(sim::Desktop& desktop, TimerForm& form) {
  desktop.clock().create_form("Kestavo Control Form");
  form.TimerGPS = desktop.clock().add(250, [] {});
  form.TimerGE = desktop.clock().add(50, [] {});
  desktop.clock().set_enabled(form.TimerGE, true);
  form.loaded = true;
}

class EarthTest : public ::testing::Test, public sim::EarthRig {
 protected:
  EarthTest() {
    sim::WindowSpec spec;
    spec.class_name = "ThunderRT6FormDC";
    spec.text = "Drivolan";
    spec.rect = Rect{0, 0, 800, 600};
    spec.visible = true;
    host = desktop.windows().create(spec);
    spec.class_name = "ThunderRT6PictureBoxDC";
    spec.text = "";
    spec.parent = host;
    spec.rect = kPictureRect;
    picture = desktop.windows().create(spec);
  }

  // Google Earth started directly (not through Kestavo) with Net.kml, hidden, and
  // given the time to build its windows; EarthMainWindow names it.
  sim::ScriptedEarth& StartEarth() {
    desktop.processes().start(
        "\"" + std::string(sim::kEarthProgramPath) + "\" \"" + kNetKml + "\"", kSwHide);
    sim::ScriptedEarth& ge = installation.last();
    desktop.advance(ge.options().build_delay_ms + ge.options().widgets_delay_ms);
    state.EarthMainWindow = ge.main_window();
    return ge;
  }

  // Started, with the picture box named and the call log emptied: all set for
  // EmbedGoogleEarth.
  sim::ScriptedEarth& StartBesidePicture() {
    sim::ScriptedEarth& ge = StartEarth();
    state.HostPictureWindow = picture;
    desktop.log().clear();
    return ge;
  }

  // ... and embedded in the picture box, with the call log and the log file emptied
  // afterwards.
  sim::ScriptedEarth& StartEmbedded() {
    sim::ScriptedEarth& ge = StartBesidePicture();
    EXPECT_TRUE(EmbedGoogleEarth(ctx)) << "embedding for the test's setting failed";
    ForgetCalls();
    return ge;
  }

  void ForgetCalls() {
    desktop.log().clear();
    desktop.files().remove(kLogPath);
  }

  // The log file's lines (without their CR LF).
  Lines LogLines() {
    Lines lines;
    const std::string text = desktop.files().contents(kLogPath).value_or("");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at) + " (no CR LF)");
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // The window calls that reach the system: those on window 0 stop at the window
  // manager.
  Lines WindowCalls() {
    return desktop.log().lines_where([](const sim::Call& call) {
      return call.area == sim::Area::kWindows && sim::ReachesSystem(call);
    });
  }

  void LoadTimerForm() { SetUpTimerForm(desktop, form); }

  TimerForm& form = timer_form;
  Context& ctx = context;
  Hwnd host = 0;
  Hwnd picture = 0;
};

}  // namespace kestavo::earth
