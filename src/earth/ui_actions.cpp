#include "earth/ui_actions.h"

#include "core/log.h"
#include "core/numbers.h"
#include "earth/clipboard_text.h"
#include "earth/surface.h"
#include "earth/earth_sends.h"

namespace kestavo::earth {

namespace {

constexpr std::intptr_t kCorner = ClickPoint(2, 2);
constexpr std::intptr_t kDirectionsTab = ClickPoint(192, 2);
constexpr std::intptr_t kFirstRowTop = ClickPoint(192, 5);
constexpr std::intptr_t kFirstRow = ClickPoint(192, 10);
// The longest text typed into a field, the largest 16-bit count: a longer one is
// refused with an overflow (6) before any key is sent.
constexpr std::size_t kMaxTypedLength = 32767;

// Upper case in code page 1252, the ANSI code page of the Western systems that the
// front end runs on: ASCII letters, the accented letters 0xE0..0xFE (not the division
// sign 0xF7), and the four letters whose capitals lie below 0xC0. The sharp s and the
// micro sign have no capital in that code page and stay.
std::uint8_t UpperCase1252(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint8_t>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // s with caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z with caron
    case 0xFF: return 0x9F;  // y with diaeresis
    default: return c;
  }
}

// The characters whose upper-cased code is the virtual-key code of their own key:
// the capitals, the digits and the blank; the full stop and the minus have keys of
// their own.
bool HasOwnKey(std::uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ' ||
         code == '.' || code == '-';
}

// One character typed into `target`: a key of its own for the characters that have
// one, else WM_CHAR with its ANSI code (repeat count 1), which a Qt edit takes as that
// character whatever the keyboard layout. Control characters are no part of a place
// and, as keys, would act on the edit (Enter, Tab, Backspace): they are not sent.
void TypeCharacter(EarthSends& sends, Hwnd target, char character) {
  const std::uint8_t code = UpperCase1252(static_cast<std::uint8_t>(character));
  if (HasOwnKey(code)) {
    Key(sends, target, code == '.' ? kVkFullStop : code == '-' ? kVkMinus : code);
  } else if (code >= 0x20 && code != 0x7F) {
    sends.send(target, kWmChar, code, kCharRepeatOnce);
  }
}

bool RouteShown(const SharedState& s) { return s.RouteShown != kFalse; }

void GpsLinkInPlaces(Context& ctx, EarthSends& sends) {
  WindowManager& windows = ctx.platform.windows;
  Clipboard& clipboard = ctx.platform.clipboard;
  SharedState& s = ctx.state;
  const bool paste = s.ShowGps != kFalse;
  const std::uintptr_t key = paste ? kVkV : kVkX;
  // Unread, the user's text cannot be put back; a cut would then replace it, and a
  // paste without the link in place would put it into Places.
  const std::optional<std::string> saved = ReadClipboardText(clipboard);
  if (saved) {
    s.SavedClipboard = *saved;
    s.ClipboardSaved = kTrue;
  }
  const bool ready = saved && (!paste || SetClipboardText(clipboard, s.NetKmlTemplate));
  // Home, a click into the first row and End leave the last entry selected.
  Key(sends, s.PlacesViewportWindow, kVkHome);
  Click(sends, s.PlacesViewportWindow, kFirstRowTop);
  Key(sends, s.PlacesViewportWindow, kVkEnd);
  if (!ready) {
    WriteLog(ctx.platform.files, kLogClipboardBusy);
    return;
  }
  {
    HeldControlKey control(windows);
    Key(sends, s.PlacesViewportWindow, key);
  }
  SetClipboardText(clipboard, s.SavedClipboard);
}

void PerformEarthAction(Context& ctx, EarthSends& sends, EarthAction action) {
  WindowManager& windows = ctx.platform.windows;
  SharedState& s = ctx.state;

  LookUpPlacesViewport(windows, s);
  const Hwnd panel = LookupPath(windows, s.LeftPanelWindow, kSearchPanelPath);
  s.ResultsViewportWindow = LookupPath(windows, panel, kResultsViewportPath);
  const Hwnd controls = Lookup(windows, panel, kControlsFrame);
  s.PlayButtonWindow = Lookup(windows, controls, kPlayButton);
  s.StopButtonWindow = Lookup(windows, controls, kStopButton);
  s.ClearButtonWindow = Lookup(windows, controls, kClearButton);

  WriteLog(ctx.platform.files,
           "CMD: " + DecimalText(s.PlacesViewportWindow) + "," +
               DecimalText(s.ResultsViewportWindow) + "," + DecimalText(s.PlayButtonWindow) +
               "," + DecimalText(s.StopButtonWindow) + "," + DecimalText(s.ClearButtonWindow));

  const Hwnd results = s.ResultsViewportWindow;
  switch (action) {
    case EarthAction::FlyToTab:
      Click(sends, s.SearchTabWindow, kCorner);
      break;
    case EarthAction::DirectionsTab:
      Click(sends, s.SearchTabWindow, kDirectionsTab);
      break;
    case EarthAction::PlayTour:
      if (RouteShown(s)) Click(sends, s.PlayButtonWindow, kCorner);
      break;
    case EarthAction::StopTour:
      Click(sends, s.StopButtonWindow, kCorner);
      break;
    case EarthAction::ClearResults:
      s.RouteShown = kFalse;
      Click(sends, s.ClearButtonWindow, kCorner);
      break;
    case EarthAction::FlyToGo:
      s.RouteShown = kFalse;
      Click(sends, s.FlyToGoButton, kCorner);
      break;
    case EarthAction::DirectionsGo:
      s.RouteShown = kTrue;
      Click(sends, s.DirGoButton, kCorner);
      break;
    case EarthAction::FullTour:
      if (!RouteShown(s)) break;
      Click(sends, s.StopButtonWindow, kCorner);
      Key(sends, results, kVkHome);
      Key(sends, results, kVkEnd);
      Click(sends, s.PlayButtonWindow, kCorner);
      break;
    case EarthAction::TurnTour:
      if (!RouteShown(s)) break;
      Click(sends, s.StopButtonWindow, kCorner);
      Key(sends, results, kVkHome);
      Click(sends, s.PlayButtonWindow, kCorner);
      break;
    case EarthAction::ShowRoute:
      if (!RouteShown(s)) break;
      Key(sends, results, kVkHome);
      Click(sends, results, kFirstRow);
      Key(sends, results, kVkReturn);
      break;
    case EarthAction::GpsLinkInPlaces:
      GpsLinkInPlaces(ctx, sends);
      break;
    case EarthAction::SelectFirstPlace:
      Key(sends, s.PlacesViewportWindow, kVkHome);
      Click(sends, s.PlacesViewportWindow, kFirstRow);
      break;
  }
}

}  // namespace

void LookUpPlacesViewport(WindowManager& windows, SharedState& state) {
  state.PlacesViewportWindow = state.LeftPanelWindow;
  for (const char* name : kPlacesViewportPath) {
    state.PlacesViewportWindow = Lookup(windows, state.PlacesViewportWindow, name);
  }
}

void PerformEarthAction(Context& ctx, EarthAction action) {
  EarthSends sends(ctx, "action " + DecimalText(static_cast<std::int32_t>(action)));
  PerformEarthAction(ctx, sends, action);
}

void TypeIntoEarthField(Context& ctx, std::int32_t field, const std::string& text) {
  const SharedState& s = ctx.state;
  Hwnd target = 0;
  EarthAction tab = EarthAction::FlyToTab;
  switch (field) {
    case 1: target = s.FlyToEditWindow; tab = EarthAction::FlyToTab; break;
    case 2: target = s.DirFromEditWindow; tab = EarthAction::DirectionsTab; break;
    case 3: target = s.DirToEditWindow; tab = EarthAction::DirectionsTab; break;
    default: return;
  }
  // The tab and the typing are one action: a hung Google Earth costs one bound.
  EarthSends sends(ctx, "typing into field " + DecimalText(field));
  PerformEarthAction(ctx, sends, tab);
  if (target == 0) return;
  if (text.size() > kMaxTypedLength) {
    // Else the only trace of the place would be its command line.
    WriteLog(ctx.platform.files, "typing into field " + DecimalText(field) + ": " +
                                     DecimalText(static_cast<std::int64_t>(text.size())) +
                                     " characters, more than " +
                                     DecimalText(static_cast<std::int64_t>(kMaxTypedLength)) +
                                     "; nothing typed");
    throw Failure(kErrOverflow);
  }
  for (char character : text) TypeCharacter(sends, target, character);
}

}  // namespace kestavo::earth
