// A scripted Google Earth for the simulated desktop: the program behind the KML
// association, with the widget tree of the real one and enough behaviour to answer
// what Kestavo sends it.
//
//   sim::Desktop desktop;
//   sim::EarthInstallation earth(desktop);          // registry association + program
//   earth.options().generation3_navigation_panel = true;   // variants, before a start
//   ... the core starts it through the association ...
//   desktop.advance(sim::kEarthBuildDelayMs);        // its main window appears
//   sim::ScriptedEarth& ge = earth.last();
//   ge.raise_dialog(sim::EarthDialog::kWarningBoth);
//   ge.die();                                       // a crash, while embedded or not
//   EXPECT_EQ(ge.places().back(), kNetKml);         // what it holds and received
//
// What it models:
// - Windows. All of class "QWidget" and owned by its process. A main window titled
//   "Google Earth" (or "Google Earth Plus"), hidden when started with SW_HIDE, with
//   the layout of the generation chosen, built `build_delay_ms` after the start
//   (the widgets `widgets_delay_ms` after the main window). Dialogs are top-level
//   windows of their own; a dialog raised later lies above the main window, so a
//   search by the title "Google Earth" finds the dialog first.
// - WM_CLOSE to the main window: the program ends `close_delay_ms` later and all its
//   windows go, unless it ignores WM_CLOSE. WM_CLOSE to a dialog closes that dialog.
//   A "Warning" dialog with "Button1" also closes on Tab followed by Enter (its
//   Button1 pressed).
// - Places: a list of entries, each the KML text that a cut would give. It starts
//   with `initial_places` and then the file of the command line (its contents when
//   the file exists, else its path). Home selects the first entry, End the last, a
//   click the row under the point (rows are kPlacesRowHeight high); Ctrl+V with
//   KML on the clipboard (text that starts with "<" after blanks) appends an entry
//   and selects it; Ctrl+X removes the selected entry and puts its text on the
//   clipboard. Ctrl is the system-wide key state at the moment the key arrives.
//   Without Ctrl, V and X do nothing. Google Earth's clipboard use is another
//   program's: it is not in the call log.
// - The search panel: the tab control's click picks the fly-to tab (x below 96) or
//   the directions tab; an edit appends the character of a key (A-Z, 0-9 and the
//   blank their code, 190 ".", 109 "-"; other keys type nothing) and of a WM_CHAR
//   (its byte); the Go buttons, the tour buttons and the clear button act on the
//   mouse button's release, and clear empties the edits of the tab forward (the
//   fly-to edit, or both directions edits). Results and render windows only keep
//   their journal.
// Every message that every window receives stays in the window manager's journal;
// `events()` is the short story of what the program did with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/processes.h"

namespace kestavo::sim {

class Desktop;

inline constexpr char kEarthProgramPath[] =
    "C:\\Program Files\\Google\\Google Earth\\googleearth.exe";
inline constexpr char kEarthOpenCommandKey[] = "Google Earth.kmlfile\\shell\\open\\command";
inline constexpr std::int64_t kEarthBuildDelayMs = 300;
inline constexpr std::int32_t kPlacesRowHeight = 16;

struct EarthOptions {
  // Layout: generation 4 has a "toolbarFrame" and no "Navigation Panel". Either of
  // these two makes it generation 3.
  bool generation3_navigation_panel = false;  // a "Navigation Panel" beside the toolbar
  bool generation3_no_toolbar = false;        // no "toolbarFrame"
  bool plus = false;                          // title "Google Earth Plus"
  bool search_panel = true;                   // the whole "Search" branch
  bool places_tree = true;                    // the whole "Places" branch
  bool render_window = true;
  bool ignore_close = false;                  // WM_CLOSE to the main window is ignored
  std::int64_t build_delay_ms = kEarthBuildDelayMs;
  std::int64_t widgets_delay_ms = 0;          // after the main window
  std::int64_t close_delay_ms = 10;           // from WM_CLOSE to the end
  Rect main_rect{40, 30, 680, 510};           // screen rectangle of the main window
  std::vector<std::string> initial_places = {"<Folder><name>My Places</name></Folder>"};
};

enum class EarthDialog {
  kEarthQuestion,  // "Google Earth" with a "Button3"
  kEarthNotice,    // "Google Earth" without one
  kWarningClose,   // "Warning" with "Button0Text"
  kWarningKeys,    // "Warning" with "Button1"
  kWarningBoth,    // "Warning" with both
  kSearchError,    // "Google Search Error"
};

class ScriptedEarth final : public Program {
 public:
  explicit ScriptedEarth(EarthOptions options);

  void on_start() override;
  std::optional<std::intptr_t> on_message(Hwnd window, const Message& message) override;

  // ---- The test's side ----

  // Raises a dialog now / later; gives its handle (0 for later).
  Hwnd raise_dialog(EarthDialog dialog);
  void raise_dialog_after(std::int64_t delay_ms, EarthDialog dialog);
  // Crashes: no more actions, every window gone at once (also while embedded).
  void die();
  void die_after(std::int64_t delay_ms);
  void set_ignore_close(bool ignore) { options_.ignore_close = ignore; }

  const EarthOptions& options() const { return options_; }
  bool built() const { return main_ != 0; }
  // The widgets, 0 while not built or absent in this variant.
  Hwnd main_window() const { return main_; }
  Hwnd left_panel() const { return left_panel_; }
  Hwnd render_window() const { return render_; }
  Hwnd toolbar() const { return toolbar_; }
  Hwnd navigation_panel() const { return navigation_panel_; }
  Hwnd search_tab() const { return search_tab_; }
  Hwnd fly_to_go() const { return fly_go_; }
  Hwnd fly_to_edit() const { return fly_edit_; }
  Hwnd dir_go() const { return dir_go_; }
  Hwnd dir_from_edit() const { return dir_from_edit_; }
  Hwnd dir_to_edit() const { return dir_to_edit_; }
  Hwnd results_viewport() const { return results_; }
  Hwnd play_button() const { return play_; }
  Hwnd stop_button() const { return stop_; }
  Hwnd clear_button() const { return clear_; }
  Hwnd places_viewport() const { return places_; }

  // What it holds.
  const std::vector<std::string>& places() const { return places_entries_; }
  // The selected Places row, nullopt when none.
  std::optional<std::size_t> selected_place() const { return selected_; }
  // "fly" or "directions".
  const std::string& search_tab_page() const { return tab_page_; }
  // The text typed into an edit so far ("" for other windows).
  std::string edit_text(Hwnd edit) const;
  // What it did, oldest first: "tab directions", "fly to PARIS", "directions from A
  // to B", "play tour", "stop tour", "clear results", "paste <kml>", "cut <kml>",
  // "close", "close ignored", "dialog <title> closed", "dialog Warning Button1".
  const std::vector<std::string>& events() const { return events_; }
  // How many WM_CLOSE messages reached the main window.
  int closes_received() const { return closes_; }

 private:
  void build_main_window();
  void build_widgets();
  std::optional<std::intptr_t> on_places(const Message& message);
  std::optional<std::intptr_t> on_dialog(Hwnd window, const Message& message);
  void select_row(std::intptr_t point);

  EarthOptions options_;
  Hwnd main_ = 0;
  Hwnd left_panel_ = 0;
  Hwnd render_ = 0;
  Hwnd toolbar_ = 0;
  Hwnd navigation_panel_ = 0;
  Hwnd search_tab_ = 0;
  Hwnd fly_go_ = 0;
  Hwnd fly_edit_ = 0;
  Hwnd dir_go_ = 0;
  Hwnd dir_from_edit_ = 0;
  Hwnd dir_to_edit_ = 0;
  Hwnd results_ = 0;
  Hwnd play_ = 0;
  Hwnd stop_ = 0;
  Hwnd clear_ = 0;
  Hwnd places_ = 0;
  std::vector<std::string> places_entries_;
  std::optional<std::size_t> selected_;
  std::string tab_page_ = "fly";
  std::string fly_text_;
  std::string dir_from_text_;
  std::string dir_to_text_;
  std::vector<std::string> events_;
  std::vector<Hwnd> dialogs_;
  std::vector<Hwnd> tabbed_dialogs_;  // Warning dialogs whose Button1 has the focus
  int closes_ = 0;
  bool closing_ = false;
};

// Google Earth installed on a desktop: its KML open command in the registry
// (HKEY_CLASSES_ROOT "Google Earth.kmlfile\shell\open\command", default value) and
// the program at kEarthProgramPath, which starts as a ScriptedEarth with the options
// in force at the start. Keep it alive as long as the desktop starts programs.
class EarthInstallation {
 public:
  explicit EarthInstallation(Desktop& desktop, EarthOptions options = {});
  // The registered command: the quoted program path, a blank and "%1" in quotes.
  static std::string OpenCommand();

  // The options for later starts.
  EarthOptions& options() { return options_; }
  // Every Google Earth started, oldest first (they stay listed after they end).
  const std::vector<ScriptedEarth*>& started() const { return started_; }
  // The one started last; std::logic_error when none was.
  ScriptedEarth& last() const;

 private:
  EarthOptions options_;
  std::vector<ScriptedEarth*> started_;
};

}  // namespace kestavo::sim
