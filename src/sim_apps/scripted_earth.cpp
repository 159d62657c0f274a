/*
 * Plays Google Earth on the simulated desktop. EarthInstallation registers the open command and a
 * factory; each start makes a ScriptedEarth, whose on_start fills the Places list and schedules
 * the windows. Once built, the handles saved from the widget tree decide what a message means:
 * on_message passes it to the dialog or Places handler or treats it itself, and the outcome is
 * noted in events_. An absent widget has the handle 0, so comparisons with a saved handle need a
 * guard against 0.
 */
#include "sim_apps/scripted_earth.h"

#include <stdexcept>
#include <utility>

#include "platform/sim/desktop.h"
#include "sim_apps/earth_widgets.h"

namespace kestavo::sim {

namespace {

constexpr std::int32_t kTabWidth = 96;  // the fly-to tab's width in the tab control

// Unpacks a mouse message's lparam: x in the low 16 bits, y in the next 16. 0x00200064 gives x =
// 100 and y = 32. Neither half is sign-extended, so the results are never negative.
std::int32_t PointX(std::intptr_t point) { return static_cast<std::int32_t>(point & 0xFFFF); }
std::int32_t PointY(std::intptr_t point) {
  return static_cast<std::int32_t>((point >> 16) & 0xFFFF);
}

const char* DialogTitle(EarthDialog dialog) {
  switch (dialog) {
    case EarthDialog::kEarthQuestion:
    case EarthDialog::kEarthNotice: return "Google Earth";
    case EarthDialog::kWarningClose:
    case EarthDialog::kWarningKeys:
    case EarthDialog::kWarningBoth: return "Warning";
    case EarthDialog::kSearchError: return "Google Search Error";
  }
  return "";
}

const char* DialogButtons(EarthDialog dialog) {
  switch (dialog) {
    case EarthDialog::kEarthQuestion: return "Button3\n";
    case EarthDialog::kWarningClose: return "Button0Text\n";
    case EarthDialog::kWarningKeys: return "Button1\n";
    case EarthDialog::kWarningBoth: return "Button0Text\nButton1\n";
    case EarthDialog::kEarthNotice:
    case EarthDialog::kSearchError: return "";
  }
  return "";
}

bool LooksLikeKml(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] == '<';
}

// The character that a key types into an edit without Shift, as the scripted
// Google Earth shows it (in capitals): letters, digits, the blank, the full stop and
// the minus key; 0 for every other key, which types nothing (0x2C, the code of ",",
// is Print Screen).
char CharacterOfKey(std::uintptr_t code) {
  // For these keys the virtual-key code equals the ASCII code, so a cast is enough. The letters
  // must stay capitals: 0x61, ASCII 'a', is the key code of the numeric pad's 1.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ')
    return static_cast<char>(code);
  if (code == kVkFullStop) return '.';
  if (code == kVkMinus) return '-';
  return 0;
}

std::string Unquoted(std::string text) {
  // The length test keeps a lone quote, which is both front and back, from counting as a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

ScriptedEarth::ScriptedEarth(EarthOptions options) : options_(std::move(options)) {}

void ScriptedEarth::on_start() {
  places_entries_ = options_.initial_places;
  const std::string file = Unquoted(arguments());
  if (!file.empty()) {
    std::optional<std::string> contents;
    try {
      contents = desktop().files().contents(file);
    } catch (const std::exception&) {
      // A path the simulated disk cannot map: Google Earth shows it by its name.
    }
    places_entries_.push_back(contents.value_or(file));
  }
  after(options_.build_delay_ms, [this] {
    build_main_window();
    if (options_.widgets_delay_ms <= 0) {
      build_widgets();
    } else {
      after(options_.widgets_delay_ms, [this] { build_widgets(); });
    }
  });
}

void ScriptedEarth::build_main_window() {
  WindowSpec spec;
  spec.text = options_.plus ? "Google Earth Plus" : "Google Earth";
  spec.rect = options_.main_rect;
  spec.style = kWsOverlappedWindow;
  spec.visible = show_command() != kSwHide;
  main_ = create_window(spec);
}

void ScriptedEarth::build_widgets() {
  // The main window may have gone during widgets_delay_ms, so its existence is checked before
  // children are made in it.
  if (main_ == 0 || !windows().exists(main_)) return;
  using earth_widgets::Role;
  const std::vector<earth_widgets::WidgetSpec> tree = earth_widgets::WidgetTree(
      {.search = options_.search_panel,
       .places = options_.places_tree,
       .render = options_.render_window,
       .toolbar = !options_.generation3_no_toolbar,
       .navigation_panel = options_.generation3_navigation_panel});
  std::string outline;
  // Starts at 1 because the main window exists already. Each level below the first adds two
  // blanks: the central widget (depth 1) gets none, the splitter in it two, the left panel four.
  for (std::size_t i = 1; i < tree.size(); ++i) {
    const int depth = earth_widgets::Depth(tree, static_cast<int>(i));
    outline.append(2 * static_cast<std::size_t>(depth - 1), ' ');
    outline.append(tree[i].name);
    outline += '\n';
  }
  const std::vector<Hwnd> created = create_tree(main_, outline);
  auto handle = [&](Role role) {
    const int index = earth_widgets::IndexOf(tree, role);
    // The outline leaves out the main window, so the widget at tree index 5 is created[4]; this
    // relies on create_tree giving the handles in outline order. An absent role (-1) and the main
    // window (0) both give 0.
    return index <= 0 ? Hwnd{0} : created[static_cast<std::size_t>(index) - 1];
  };

  SimWindowManager& w = windows();
  // Sizes come from main_rect, not from the tree's Place values. With the default rectangle, 640
  // by 480, the left panel is 160 wide, the centre spans 160 to 640 and the view in it is 480
  // wide, starting 32 down.
  const std::int32_t width = options_.main_rect.width();
  const std::int32_t height = options_.main_rect.height();
  const std::int32_t left_width = width / 4;
  const std::int32_t toolbar_height = 32;
  const Hwnd central = handle(Role::kCentral);
  const Hwnd splitter = handle(Role::kSplitter);
  left_panel_ = handle(Role::kLeftPanel);
  const Hwnd centre = handle(Role::kCentre);
  const Hwnd frame = handle(Role::kCentreFrame);
  w.move(central, Rect{0, 0, width, height});
  w.move(splitter, Rect{0, 0, width, height});
  w.move(left_panel_, Rect{0, 0, left_width, height});
  w.move(centre, Rect{left_width, 0, width, height});
  w.move(frame, Rect{0, 0, width - left_width, height});
  render_ = handle(Role::kRender);
  if (render_ != 0) w.move(render_, Rect{0, toolbar_height, width - left_width, height});
  toolbar_ = handle(Role::kToolbar);
  if (toolbar_ != 0) w.move(toolbar_, Rect{0, 0, width - left_width, toolbar_height});
  // The widgets that are only found, not placed: 0 where the tree has no such role.
  static constexpr std::pair<Hwnd ScriptedEarth::*, Role> kFoundOnly[] = {
      {&ScriptedEarth::navigation_panel_, Role::kNavigationPanel},
      {&ScriptedEarth::search_tab_, Role::kSearchTab},
      {&ScriptedEarth::fly_go_, Role::kFlyGo},
      {&ScriptedEarth::fly_edit_, Role::kFlyEdit},
      {&ScriptedEarth::dir_go_, Role::kDirGo},
      {&ScriptedEarth::dir_from_edit_, Role::kDirFromEdit},
      {&ScriptedEarth::dir_to_edit_, Role::kDirToEdit},
      {&ScriptedEarth::results_, Role::kResults},
      {&ScriptedEarth::play_, Role::kPlay},
      {&ScriptedEarth::stop_, Role::kStop},
      {&ScriptedEarth::clear_, Role::kClear},
      {&ScriptedEarth::places_, Role::kPlaces},
  };
  for (const auto& [member, role] : kFoundOnly) this->*member = handle(role);
}

std::optional<std::intptr_t> ScriptedEarth::on_message(Hwnd window, const Message& message) {
  if (window == main_ && message.message == kWmClose) {
    ++closes_;
    if (options_.ignore_close) {
      events_.push_back("close ignored");
      return 0;
    }
    events_.push_back("close");
    // A repeated WM_CLOSE during close_delay_ms is counted and noted but schedules no second exit.
    if (!closing_) {
      closing_ = true;
      after(options_.close_delay_ms, [this] { exit(); });
    }
    return 0;
  }
  for (Hwnd dialog : dialogs_) {
    if (window == dialog) return on_dialog(window, message);
  }
  if (window == places_ && places_ != 0) return on_places(message);

  if (message.message == kWmKeyDown || message.message == kWmChar) {
    std::string* text = window == fly_edit_       ? &fly_text_
                        : window == dir_from_edit_ ? &dir_from_text_
                        : window == dir_to_edit_   ? &dir_to_text_
                                                   : nullptr;
    if (text != nullptr && window != 0) {
      const char typed = message.message == kWmChar
                             ? static_cast<char>(message.wparam & 0xFF)
                             : CharacterOfKey(message.wparam);
      if (typed != 0) *text += typed;
      return 0;
    }
  }
  if (message.message == kWmLButtonDown && window == search_tab_ && window != 0) {
    // x = 95 chooses the fly-to tab, x = 96 the directions tab; the choice also decides which
    // edits the clear button empties.
    tab_page_ = PointX(message.lparam) < kTabWidth ? "fly" : "directions";
    events_.push_back("tab " + tab_page_);
    return 0;
  }
  // Go leaves the typed text in place, so a second click repeats the same event and further keys
  // append to the text. These branches fall through to nullopt, unlike the ones above.
  if (message.message == kWmLButtonUp && window != 0) {
    if (window == fly_go_) {
      events_.push_back("fly to " + fly_text_);
    } else if (window == dir_go_) {
      events_.push_back("directions from " + dir_from_text_ + " to " + dir_to_text_);
    } else if (window == play_) {
      events_.push_back("play tour");
    } else if (window == stop_) {
      events_.push_back("stop tour");
    } else if (window == clear_) {
      // The tab forward loses its results and the text of its edits.
      if (tab_page_ == "fly") {
        fly_text_.clear();
      } else {
        dir_from_text_.clear();
        dir_to_text_.clear();
      }
      events_.push_back("clear results");
    }
  }
  return std::nullopt;
}

void ScriptedEarth::select_row(std::intptr_t point) {
  // y = 40 gives row 40 / 16 = 2, the third entry; with only two entries that lies below the list
  // and clears the selection. A selection must always name an existing entry, because the cut
  // indexes the list with it unchecked.
  const auto row = static_cast<std::size_t>(PointY(point) / kPlacesRowHeight);
  if (row < places_entries_.size()) {
    selected_ = row;
  } else {
    selected_.reset();
  }
}

std::optional<std::intptr_t> ScriptedEarth::on_places(const Message& message) {
  if (message.message == kWmLButtonDown) {
    select_row(message.lparam);
    return 0;
  }
  if (message.message != kWmKeyDown) return std::nullopt;
  switch (message.wparam) {
    case kVkHome:
      if (!places_entries_.empty()) selected_ = 0;
      break;
    case kVkEnd:
      // On an empty list size() - 1 would wrap round to a huge index, hence the test.
      if (!places_entries_.empty()) selected_ = places_entries_.size() - 1;
      break;
    case kVkV:
      if (message.ctrl_down) {
        const std::string text = desktop().clipboard().text().value_or("");
        if (LooksLikeKml(text)) {
          places_entries_.push_back(text);
          selected_ = places_entries_.size() - 1;
          events_.push_back("paste " + text);
        }
      }
      break;
    case kVkX:
      if (message.ctrl_down && selected_) {
        // The text is copied before the erase destroys the entry. With the selection cleared, a
        // second Ctrl+X does nothing until a row is selected again.
        const std::string text = places_entries_[*selected_];
        places_entries_.erase(places_entries_.begin() + static_cast<std::ptrdiff_t>(*selected_));
        selected_.reset();
        desktop().clipboard().put_text(text);
        events_.push_back("cut " + text);
      }
      break;
    default:
      break;
  }
  return 0;
}

std::optional<std::intptr_t> ScriptedEarth::on_dialog(Hwnd window, const Message& message) {
  const std::string title = windows().window(window).text;
  if (message.message == kWmClose) {
    events_.push_back("dialog " + title + " closed");
    return std::nullopt;  // the default: the dialog is destroyed
  }
  if (message.message != kWmKeyDown) return std::nullopt;
  const bool has_button1 = windows().path(window, {"Button1"}) != 0;
  if (message.wparam == kVkTab && has_button1) {
    // Stands for the focus on Button1, kept per dialog so that a Tab in one does not prepare Enter
    // in another.
    tabbed_dialogs_.push_back(window);
  } else if (message.wparam == kVkReturn) {
    for (Hwnd tabbed : tabbed_dialogs_) {
      if (tabbed != window) continue;
      events_.push_back("dialog " + title + " Button1");
      windows().destroy(window);
      // Two Tabs store the handle twice; stopping at the first match notes and destroys the dialog
      // once.
      break;
    }
  }
  return 0;
}

Hwnd ScriptedEarth::raise_dialog(EarthDialog dialog) {
  if (!running()) return 0;
  WindowSpec spec;
  spec.text = DialogTitle(dialog);
  spec.rect = Rect{200, 200, 500, 330};
  spec.style = kWsOverlappedWindow;
  spec.visible = true;
  const Hwnd window = create_window(spec);
  create_tree(window, DialogButtons(dialog));
  // on_message knows dialogs by this list; without the entry their keys and WM_CLOSE would not
  // reach on_dialog.
  dialogs_.push_back(window);
  return window;
}

void ScriptedEarth::raise_dialog_after(std::int64_t delay_ms, EarthDialog dialog) {
  after(delay_ms, [this, dialog] { raise_dialog(dialog); });
}

void ScriptedEarth::die() {
  if (running()) desktop().processes().kill(pid());
}

void ScriptedEarth::die_after(std::int64_t delay_ms) {
  after(delay_ms, [this] { die(); });
}

std::string ScriptedEarth::edit_text(Hwnd edit) const {
  if (edit == 0) return "";
  if (edit == fly_edit_) return fly_text_;
  if (edit == dir_from_edit_) return dir_from_text_;
  if (edit == dir_to_edit_) return dir_to_text_;
  return "";
}

// ---- EarthInstallation ----

EarthInstallation::EarthInstallation(Desktop& desktop, EarthOptions options)
    : options_(std::move(options)) {
  desktop.registry().set_string(kHkeyClassesRoot, kEarthOpenCommandKey, "", OpenCommand());
  // The factory captures this, so the installation must also stay at its address. It reads
  // options_ at each start and the program takes a copy: changes made through options() reach the
  // next program, not one already running.
  desktop.processes().install(kEarthProgramPath, [this] {
    auto program = std::make_unique<ScriptedEarth>(options_);
    // Only a raw pointer is kept; ownership leaves with the return, so the entry can be used only
    // while the new owner keeps the program.
    started_.push_back(program.get());
    return program;
  });
}

std::string EarthInstallation::OpenCommand() {
  // The shell puts the file's path in place of %1. The quotes keep a path with blanks in one
  // argument, and on_start takes them off again.
  return std::string("\"") + kEarthProgramPath + "\" \"%1\"";
}

ScriptedEarth& EarthInstallation::last() const {
  if (started_.empty()) throw std::logic_error("no Google Earth was started");
  return *started_.back();
}

}  // namespace kestavo::sim
