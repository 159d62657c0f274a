// Giving Google Earth back and asking it to close.
#pragma once

#include "core/context.h"

namespace kestavo::earth {

// Saves the user's clipboard text in SavedClipboard, cuts the last entry of Google
// Earth's Places tree (End, then Ctrl+X; Control is released whatever happens), then
// undoes the embedding: hidden, top-level, frame back, at EarthWindowRect, and
// WM_CLOSE posted. Without a Places tree a WM_NULL is sent instead of the keys. When
// a message of the close (or of the command it runs in) went unanswered, Google
// Earth is hung: the embedding is not undone (those calls would wait for it without
// a bound), WM_CLOSE is only posted. Clears ShowGps. Returns at once; the watchdog sees Google Earth go
// and puts the clipboard text back. Callers set ClosingEarth first. No handle is
// cleared, and nothing is tested but the Places tree: with EarthMainWindow 0 no
// message, show, position or parent call is made (only the style word's harmless
// read and write on 0 remain). A clipboard that another program holds cannot be
// saved: then End is sent but no Ctrl+X, ClipboardSaved stays false so that nothing
// is put back, and kLogClipboardBusy is logged. No error handling of its own.
void CloseGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
