// Giving Google Earth back and asking it to close.
#pragma once

#include "core/context.h"

namespace kestavo::earth {

// Marks a close as under way (ClosingEarth) and tells whether it is the first: true
// when none was, and the caller then runs CloseGoogleEarth. A close under way has
// saved the user's clipboard text and cut the GPS link; a second one would save the
// cut KML over the user's text.
bool BeginClose(SharedState& state);

// Asks Google Earth to close, after BeginClose, and returns at once: the watchdog sees
// it go and puts the user's clipboard text back. What the caller may rely on:
// - The user's clipboard text is saved first (SavedClipboard, ClipboardSaved). A
//   clipboard that another program holds is neither cut into nor put back:
//   ClipboardSaved is false and kLogClipboardBusy is logged.
// - The GPS link, the last entry of Google Earth's Places tree, is cut from it when
//   that tree is there; the Control key is never left down.
// - Google Earth's main window leaves the picture box: hidden, top-level again, its
//   frame back, at EarthWindowRect, and sent WM_CLOSE (posted). When Google Earth did
//   not answer a message of the close or of the command it runs in, it is only sent
//   WM_CLOSE: the other calls would wait for a hung program without a bound.
// - ShowGps is false afterwards; no handle is cleared.
// A failure (the log line) goes to the caller.
void CloseGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
