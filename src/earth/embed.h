// Finding Google Earth's widgets and embedding its main window in the host's
// picture box.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "platform/window_manager.h"

namespace kestavo::earth {

// Sets (`set_bits`) or clears the `style_bits` of `window`'s style word
// (GetWindowLongA, then SetWindowLongA with GWL_STYLE). The handle is not tested
// and failures are ignored.
void SetWindowStyleBits(WindowManager& windows, Hwnd window, std::uint32_t style_bits,
                        bool set_bits);

// Embeds the Google Earth of EarthMainWindow in the host's picture box. True when it
// is a generation-4 Google Earth with its render window: then, when HostPictureWindow
// is known, the main window is a child of the picture box without sizing border and
// title bar, at (0, 0) and the box's size, with the render window over the whole of it
// (the main window's rectangle before is in EarthWindowRect, the box's in
// HostPictureRect); it is not shown. Without a picture box nothing moves. Either way
// the widgets of the search panel are stored (0 for those not found) and logged in one
// line "EMbed: " with their six handles. LeftPanelWindow, ToolbarWindow,
// NavigationPanelWindow and EarthVersion ("4" with a toolbar frame and no navigation
// panel, else "3") are stored whenever the main window is still there after the
// lookups.
// False, with nothing moved or logged:
// - EarthMainWindow is 0 (no call is made);
// - the main window went while its layout was looked up (Google Earth ended):
//   EarthMainWindow becomes 0 and nothing of the layout is kept;
// - generation 3: the watchdog timer TimerGE is disabled when the timer form is loaded;
// - generation 4 without its render window: a later call may succeed.
// Waits for Google Earth at most once, kSendTimeoutMs (before a missing toolbar frame
// is believed). A failure (the log line, after the embedding) goes to the caller.
bool EmbedGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
