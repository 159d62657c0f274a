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

// Looks up Google Earth's layout below EarthMainWindow and stores LeftPanelWindow,
// ToolbarWindow, NavigationPanelWindow and EarthVersion ("4" with a toolbar frame and
// no navigation panel, else "3").
// - Main window gone by the end of those lookups (Google Earth ended meanwhile):
//   nothing is stored, EarthMainWindow becomes 0 and the result is false; the
//   watchdog goes on searching. Without a toolbar frame the main window is first sent
//   WM_NULL (waiting at most kSendTimeoutMs), so that a teardown under way has ended
//   before the main window is looked for.
// - Generation "3": disables the watchdog timer TimerGE (when the timer form is
//   loaded) and gives false; nothing is moved or logged.
// - Generation "4" without "Render Window": false; tried again on a later call.
// - Generation "4": when HostPictureWindow is known, the main window loses its
//   sizing border and title bar and becomes a child of the picture box at (0, 0)
//   and its size, and the render window is laid over the whole main window (its
//   rectangle before is kept in EarthWindowRect, the picture box's in
//   HostPictureRect). The main window is not shown. Then the search panel's widgets
//   are looked up, one line "EMbed: " and their six handles is logged, and the
//   result is true.
// Gives false at once when EarthMainWindow is 0. No error handling of its own: a
// failure (in practice the log write, after the embedding) goes to the caller.
bool EmbedGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
