/*
 * Checks the start-up work on the KML files: putting Kestavo's entry into the user's myplaces.kml,
 * reading the templates, and writing NET.kml. EditMyPlaces is tested as plain text in, text out;
 * the other functions run on a simulated desktop, where the tests look at file contents, recorded
 * calls, log lines and the error held in Steps. NetKmlTemplate ties them together: ReadTemplates
 * fills it, UpdateMyPlaces builds the entry from it without changing it, and WriteNetFile replaces
 * it with its filled form, so they must run in that order.
 */
#include "kml/startup_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "core/shared_state.h"
#include "core/steps.h"
#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "support/expect_lines.h"

namespace kestavo::kml {
namespace {

using Lines = std::vector<std::string>;

// ---- The edit itself ----

constexpr char kTemplate[] = "{KESTAVO - [TITLE] [GPSKML] <flyToView>1</flyToView>}";
// kTemplate as filled for the folder "C:\Ext": [TITLE] becomes VIEWMODE, [GPSKML] the path of
// Mode.KML in that folder, and flyToView goes from 1 to 0. The words "KESTAVO - VIEWMODE" are the
// marker by which a later edit knows that the entry is already there.
constexpr char kFilled[] = "{KESTAVO - VIEWMODE C:\\Ext\\Mode.KML <flyToView>0</flyToView>}";

// The marker decides first: where it is found, in upper or lower case, nothing goes in, although
// the row has an open mark too. Otherwise the entry goes behind the first open mark (the open
// element with the value 1), and behind one whitespace character if one follows it.
TEST(EditMyPlacesTest, WhereTheEntryGoes) {
  struct Row {
    const char* name;
    std::string places;
    MyPlacesOutcome outcome;
    std::string expected;
  };
  const std::string F = kFilled;
  // The length is passed because the text holds NUL bytes, and a plain literal would end at the
  // first one. Two bytes, the 14 of the open mark and two more make 18; the entry is expected
  // after byte 16, as \x80 is no whitespace.
  const std::string kBinary("\0\xFF<open>1</open>\x80\0", 18);
  // Just one whitespace character is passed over. In "\r\n\tb" that is the CR, so the entry lands
  // between CR and LF; in "\nb" it is the LF, so the entry starts the next line. Near misses, such
  // as blanks inside the mark or a file cut off within it, give no insertion point.
  const std::vector<Row> rows = {
      {"marker present", "a KESTAVO - VIEWMODE <open>1</open>\n<flyToView>1</flyToView>",
       MyPlacesOutcome::kAlreadyPresent,
       "a KESTAVO - VIEWMODE <open>1</open>\n<flyToView>1</flyToView>"},
      {"marker in lower case", "kestavo - viewmode<open>1</open>\n",
       MyPlacesOutcome::kAlreadyPresent, "kestavo - viewmode<open>1</open>\n"},
      {"empty text", "", MyPlacesOutcome::kTemplateAlone, F},
      {"line feed after", "a<open>1</open>\nb", MyPlacesOutcome::kInserted,
       "a<open>1</open>\n" + F + "b"},
      {"CR LF after: between CR and LF", "a<open>1</open>\r\n\tb", MyPlacesOutcome::kInserted,
       "a<open>1</open>\r" + F + "\n\tb"},
      {"blank after", "<open>1</open> <x/>", MyPlacesOutcome::kInserted,
       "<open>1</open> " + F + "<x/>"},
      {"tab after", "<open>1</open>\t<x/>", MyPlacesOutcome::kInserted,
       "<open>1</open>\t" + F + "<x/>"},
      {"markup directly after", "<open>1</open><Folder>", MyPlacesOutcome::kInserted,
       "<open>1</open>" + F + "<Folder>"},
      {"text directly after", "<open>1</open>xy", MyPlacesOutcome::kInserted,
       "<open>1</open>" + F + "xy"},
      {"nothing after", "a<open>1</open>", MyPlacesOutcome::kInserted, "a<open>1</open>" + F},
      {"first of two", "<open>1</open>\n<open>1</open>\n", MyPlacesOutcome::kInserted,
       "<open>1</open>\n" + F + "<open>1</open>\n"},
      {"open mark in other case", "<OPEN>1</Open>\nb", MyPlacesOutcome::kInserted,
       "<OPEN>1</Open>\n" + F + "b"},
      {"user's entries as written", "[TITLE]<open>1</open>\n<FlyToView>1</FLYTOVIEW>[title][GPSKML]",
       MyPlacesOutcome::kInserted,
       "[TITLE]<open>1</open>\n" + F + "<FlyToView>1</FLYTOVIEW>[title][GPSKML]"},
      {"binary bytes kept", kBinary, MyPlacesOutcome::kInserted,
       std::string("\0\xFF<open>1</open>", 16) + F + std::string("\x80\0", 2)},
      {"no open mark", "<kml><open>0</open><flyToView>1</flyToView></kml>",
       MyPlacesOutcome::kNoInsertionPoint, "<kml><open>0</open><flyToView>1</flyToView></kml>"},
      {"open mark spelt otherwise", "<open> 1 </open>\n", MyPlacesOutcome::kNoInsertionPoint,
       "<open> 1 </open>\n"},
      {"truncated before the mark ends", "<Document><open>1</ope",
       MyPlacesOutcome::kNoInsertionPoint, "<Document><open>1</ope"},
  };
  for (const Row& row : rows) {
    const MyPlacesEdit edit = EditMyPlaces(row.places, kTemplate, "C:\\Ext");
    // Outcome and text are both compared, because the outcomes that insert nothing must also hand
    // back the input unchanged.
    EXPECT_EQ(edit.outcome, row.outcome) << "row: " << row.name;
    EXPECT_EQ(edit.text, row.expected) << "row: " << row.name;
  }
}

// Guards the edit against touching more than its own entry in a large file.
TEST(EditMyPlacesTest, MegabytesOfPlaces) {
  std::string places = "<Document><open>1</open>\n";
  // 32768 lines of 52 bytes, about 1.7 MB. Each holds a flyToView of 1, which filling turns to 0
  // in the entry, so a replacement run over the whole text instead of the entry alone would show
  // up here.
  for (int i = 0; i < 1 << 15; ++i) {
    places += "<NetworkLink><flyToView>1</flyToView></NetworkLink>\n";
  }
  const MyPlacesEdit edit = EditMyPlaces(places, kTemplate, "C:\\Ext");
  ASSERT_EQ(edit.outcome, MyPlacesOutcome::kInserted);
  // The cut is at 25: 10 bytes of Document tag, 14 of the open mark and the line feed, which is
  // passed over as the one whitespace character.
  const std::size_t cut = std::string("<Document><open>1</open>\n").size();
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts, megabytes of them, on a
  // mismatch.
  EXPECT_TRUE(edit.text == places.substr(0, cut) + kFilled + places.substr(cut))
      << "the user's entries come out as they went in";
}

// ---- The files, on the simulated desktop ----

constexpr char kExtension[] = "C:\\Program Files\\Kestavo";
constexpr char kKmlFolder[] = "C:\\Users\\me\\AppData\\LocalLow\\Google\\GoogleEarth";
constexpr char kMyPlaces[] = "C:\\Users\\me\\AppData\\LocalLow\\Google\\GoogleEarth\\myplaces.kml";
// Holds the three patterns that the code fills: title, link target and a flyToView of 1. Its
// closing CR LF is part of the template and therefore goes into myplaces.kml with the entry.
constexpr char kNetTemplate[] =
    "<NetworkLink><name>KESTAVO - [TITLE]</name><flyToView>1</flyToView>"
    "<Link><href>[GPSKML]</href></Link></NetworkLink>\r\n";
// kNetTemplate filled for kExtension, 143 bytes long.
constexpr char kViewModeEntry[] =
    "<NetworkLink><name>KESTAVO - VIEWMODE</name><flyToView>0</flyToView>"
    "<Link><href>C:\\Program Files\\Kestavo\\Mode.KML</href></Link></NetworkLink>\r\n";
// 98 bytes with CR LF line ends, so the entry is expected between the CR and the LF that follow
// the open mark.
constexpr char kPlaces[] =
    "<kml>\r\n<Document>\r\n\t<open>1</open>\r\n\t<Placemark><name>Home</name></Placemark>\r\n"
    "</Document>\r\n</kml>";
constexpr char kLoaded[] = "loaded myplaces";

// Gives each test a fresh desktop with the extension folder set, an existing but empty KML folder
// and a Net template already in the state. Tests that need myplaces.kml put it there themselves.
class StartupFilesTest : public ::testing::Test {
 protected:
  StartupFilesTest() {
    files().set_extension_folder(kExtension);
    files().make_folder(kKmlFolder);
    state_.NetKmlTemplate = kNetTemplate;
  }

  sim::SimFiles& files() { return desktop_.files(); }
  // UpdateMyPlaces with a "loaded myplaces" milestone in the log, as the load makes it.
  void Update(const std::string& kml_folder = kKmlFolder) {
    // The callback counts as well as logs, so a test can tell that it ran once per call. The
    // expected logs have its line ahead of whatever UpdateMyPlaces reports.
    UpdateMyPlaces(ctx_, steps_, kml_folder, [&] {
      ++loaded_;
      WriteLog(files(), kLoaded);
    });
  }
  // Splits the log file at CR LF and gives no empty element for the end of the last line:
  // "a\r\nb\r\n" yields "a" and "b", and `at` stops at the size, 6. A log that was never written
  // gives no lines.
  Lines log_lines() {
    const std::string text = files().contents(kLogPath).value_or("");
    Lines lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  // Counts both ways of writing a file, by replacing it and in place. The lines of the log file go
  // through neither call, so logging does not disturb the count.
  std::size_t writes() {
    return desktop_.log().count("ReplaceFile") + desktop_.log().count("WriteFile");
  }

  // Has to stay the first member: the references below bind to its parts, and members are built in
  // the order of declaration.
  sim::Rig rig_;
  sim::Desktop& desktop_ = rig_.desktop;
  SharedState& state_ = rig_.state;
  Context& ctx_ = rig_.context;
  Steps steps_;
  int loaded_ = 0;
};

TEST_F(StartupFilesTest, EntryAddedOnceByReplacingTheFile) {
  files().put(kMyPlaces, kPlaces);
  Update();
  const std::string edited = std::string("<kml>\r\n<Document>\r\n\t<open>1</open>\r") +
                             kViewModeEntry +
                             "\n\t<Placemark><name>Home</name></Placemark>\r\n</Document>\r\n"
                             "</kml>";
  EXPECT_EQ(files().contents(kMyPlaces), edited);
  // The read asks for no creation of a missing file (false). 241 bytes is the old 98 plus the 143
  // of the entry, so no line end is added to an edited file. WriteFile is in the filter to show
  // that the file is not written in place.
  EXPECT_LINES(
      desktop_.log().lines({"ReadFile", "ReplaceFile", "WriteFile"}),
      (Lines{
          R"(ReadFile("C:\Users\me\AppData\LocalLow\Google\GoogleEarth\myplaces.kml", false) = 98 bytes)",
          R"(ReplaceFile("C:\Users\me\AppData\LocalLow\Google\GoogleEarth\myplaces.kml", 241 bytes, flushed))",
      }));
  EXPECT_EQ(log_lines(), Lines{kLoaded});
  EXPECT_FALSE(steps_.failed()) << steps_.error_line();
  EXPECT_EQ(files().names(kKmlFolder), Lines{"myplaces.kml"}) << "no temporary file left";

  // The next start finds the marker: nothing is written.
  const std::size_t before = writes();
  Update();
  EXPECT_EQ(writes(), before);
  EXPECT_EQ(files().contents(kMyPlaces), edited);
  EXPECT_EQ(loaded_, 2);
}

// Filling has to happen in the template before it is inserted. Done on the finished text, it would
// also fill the user's [TITLE] and [GPSKML] and switch the flyToView of the user's link to 0.
TEST_F(StartupFilesTest, TheUsersOwnEntriesStayAsTheUserWroteThem) {
  // The user's own link holds all three patterns that Kestavo fills in its entry.
  constexpr char kOwnLink[] =
      "\t<NetworkLink><name>My own link [TITLE]</name><flyToView>1</flyToView>"
      "<Link><href>[GPSKML]</href></Link></NetworkLink>\r\n";
  // Ends after the CR and `tail` starts with the LF, so head + entry + tail is the expected file.
  const std::string head = "<kml>\r\n<Document>\r\n\t<open>1</open>\r";
  const std::string tail = std::string("\n") + kOwnLink + "</Document>\r\n</kml>";
  files().put(kMyPlaces, head + tail);
  Update();
  EXPECT_EQ(files().contents(kMyPlaces), head + kViewModeEntry + tail);
  EXPECT_FALSE(steps_.failed()) << steps_.error_line();
}

TEST_F(StartupFilesTest, MissingFileGetsTheEntryAlone) {
  Update();
  // A file made from the template alone gets one more CR LF behind the entry's own, unlike an
  // edited file.
  EXPECT_EQ(files().contents(kMyPlaces), std::string(kViewModeEntry) + "\r\n");
  EXPECT_FALSE(steps_.failed()) << "a missing file is no failure: " << steps_.error_line();
  EXPECT_EQ(log_lines(), Lines{kLoaded});
}

// An empty folder must end the work before a path is built from it. "" + "\myplaces.kml" would
// name a file in the root of the drive, and the bare name one in the current folder; the test
// watches both places. The callback still runs, and the reason is logged after it.
TEST_F(StartupFilesTest, NoKmlPathTouchesNoFile) {
  files().put("C:\\myplaces.kml", kPlaces);
  files().set_current_folder("C:\\Users\\me");
  Update("");
  EXPECT_EQ(desktop_.log().count("ReadFile") + writes(), 0u);
  EXPECT_EQ(files().contents("C:\\myplaces.kml"), kPlaces);
  EXPECT_FALSE(files().exists("C:\\Users\\me\\myplaces.kml"));
  EXPECT_EQ(log_lines(), (Lines{kLoaded, kLogNoKmlPath}));
  EXPECT_FALSE(steps_.failed());
}

// A start of its own, for a row: myplaces.kml (kPlaces) in the KML folder, then changed
// by the row's `scene`, and the Net template read.
struct MyPlacesStart : sim::Rig {
  // A rig for each row keeps locks, armed faults, call counts and log lines from leaking into the
  // next one. The template is set directly, so no template read takes place and a fault armed for
  // the first ReadFile hits myplaces.kml. `scene` runs after the file is put, so it can lock or
  // overwrite it.
  explicit MyPlacesStart(const std::function<void(sim::Desktop&)>& scene) {
    desktop.files().put(kMyPlaces, kPlaces);
    scene(desktop);
    state.NetKmlTemplate = kNetTemplate;
  }
};

// A file that cannot be read counts as a failed step and is logged. A file that reads well but has
// no open mark is logged only, so its error is 0. In both cases nothing is written.
TEST_F(StartupFilesTest, FilesLeftAloneWithALogLine) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> scene;
    int error;             // the failure the next "err=" line shows
    const char* log_line;  // after "loaded myplaces"
  };
  const std::vector<Row> rows = {
      {"locked by another program", [](sim::Desktop& d) { d.files().lock(kMyPlaces); },
       kErrPermissionDenied, kLogMyPlacesUnreadable},
      {"read fails", [](sim::Desktop& d) { d.faults().fail("ReadFile", 1); }, kErrDeviceIo,
       kLogMyPlacesUnreadable},
      {"no <open>1</open>",
       [](sim::Desktop& d) { d.files().put(kMyPlaces, "<kml><Document/></kml>"); }, 0,
       kLogNoOpenMark},
      {"binary without the mark",
       [](sim::Desktop& d) { d.files().put(kMyPlaces, std::string("\0\x01\xFF<open>", 9)); }, 0,
       kLogNoOpenMark},
  };
  for (const Row& row : rows) {
    MyPlacesStart scene(row.scene);
    sim::Desktop& desktop = scene.desktop;
    // Taken after the scene has run, because two of the rows put other contents in the file.
    const std::string before = desktop.files().contents(kMyPlaces).value();
    Context& ctx = scene.context;
    Steps steps;
    int loaded = 0;
    // This callback writes no log line, so the log file holds just the line of the row.
    UpdateMyPlaces(ctx, steps, kKmlFolder, [&] { ++loaded; });
    EXPECT_EQ(loaded, 1) << "row: " << row.name;
    EXPECT_EQ(desktop.files().contents(kMyPlaces), before) << "row: " << row.name;
    EXPECT_EQ(desktop.log().count("ReplaceFile") + desktop.log().count("WriteFile"), 0u)
        << "row: " << row.name;
    EXPECT_EQ(steps.number(), row.error) << "row: " << row.name;
    desktop.files().lock(kMyPlaces, false);
    EXPECT_EQ(desktop.files().contents(kLogPath), std::string(row.log_line) + "\r\n")
        << "row: " << row.name;
  }
}

// A missing myplaces.kml is fine and gets created, but a missing folder is an error, and no folder
// or file is made for it. The second row shows that a folder with the file's name is not taken for
// a missing file either.
TEST_F(StartupFilesTest, FolderMissingOrAFolderOfThatName) {
  struct Row {
    const char* name;
    std::string folder;
    int error;
  };
  // Making the inner folder makes myplaces.kml a folder on the way.
  files().make_folder(std::string(kKmlFolder) + "\\myplaces.kml\\inside");
  for (const Row& row : {Row{"KML folder missing", "C:\\Nowhere", kErrPathNotFound},
                         Row{"a folder named myplaces.kml", kKmlFolder, kErrPathFileAccess}}) {
    // Drops the error of the row before, so that the number checked below belongs to this row.
    steps_.clear();
    Update(row.folder);
    EXPECT_EQ(steps_.number(), row.error) << "row: " << row.name;
  }
  EXPECT_EQ(writes(), 0u);
  EXPECT_FALSE(files().exists("C:\\Nowhere\\myplaces.kml"));
  EXPECT_EQ(log_lines(), (Lines{kLoaded, kLogMyPlacesUnreadable, kLoaded, kLogMyPlacesUnreadable}));
}

// When the replacement fails, the error is kept and the edit is given up. There is no second try
// in place, where a write that stops halfway would leave the user with part of the file.
// WriteNetFile differs: it does write in place when NET.kml is held open.
TEST_F(StartupFilesTest, AFailedReplaceLeavesTheOldFileWhole) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> scene;
    int error;
  };
  const std::vector<Row> rows = {
      {"disk fault", [](sim::Desktop& d) { d.faults().fail("ReplaceFile", 1); }, kErrDeviceIo},
      {"read-only", [](sim::Desktop& d) { d.files().set_read_only(kMyPlaces); },
       kErrPathFileAccess},
      {"held open by Google Earth", [](sim::Desktop& d) { d.files().hold_open(kMyPlaces); },
       kErrFileAlreadyOpen},
  };
  for (const Row& row : rows) {
    MyPlacesStart scene(row.scene);
    sim::Desktop& desktop = scene.desktop;
    Context& ctx = scene.context;
    Steps steps;
    UpdateMyPlaces(ctx, steps, kKmlFolder, [] {});
    EXPECT_EQ(desktop.files().contents(kMyPlaces), kPlaces) << "row: " << row.name;
    EXPECT_EQ(steps.number(), row.error) << "row: " << row.name;
    EXPECT_EQ(desktop.log().count("WriteFile"), 0u) << "row: " << row.name << ": never in place";
    // Also proves that the failed replacement leaves no temporary file beside the old one.
    EXPECT_EQ(desktop.files().names(kKmlFolder), Lines{"myplaces.kml"}) << "row: " << row.name;
  }
}

TEST_F(StartupFilesTest, PowerCutDuringTheEditLeavesTheOldFileAndTheNextStartEdits) {
  files().put(kMyPlaces, kPlaces);
  // Armed for one occurrence, so the second UpdateMyPlaces runs through undisturbed.
  desktop_.faults().fail("PowerCut", 1);
  Update();
  EXPECT_EQ(files().contents(kMyPlaces), kPlaces) << "the old file stands whole";

  // A Steps of its own, as a new start would have, so that nothing noted during the interrupted
  // edit counts against this one.
  Steps next_start;
  UpdateMyPlaces(ctx_, next_start, kKmlFolder, [] {});
  EXPECT_FALSE(next_start.failed()) << next_start.error_line();
  const std::optional<std::string> edited = files().contents(kMyPlaces);
  ASSERT_TRUE(edited.has_value());
  EXPECT_NE(edited->find(kViewModeEntry), std::string::npos);
  // Whatever the interrupted edit may have left in the folder must be gone after the next
  // successful one.
  EXPECT_EQ(files().names(kKmlFolder), Lines{"myplaces.kml"});
}

// A lookup that skips hidden files would report this one as missing, and the entry alone would
// then take the place of all the user's places.
TEST_F(StartupFilesTest, HiddenFileIsEditedNotTakenForMissing) {
  files().put(kMyPlaces, kPlaces);
  files().set_hidden(kMyPlaces);
  Update();
  const std::optional<std::string> edited = files().contents(kMyPlaces);
  ASSERT_TRUE(edited.has_value());
  // Position 0 means that the file still begins with the user's own text.
  EXPECT_EQ(edited->find("<kml>\r\n<Document>"), 0u) << "the user's places are kept";
  EXPECT_NE(edited->find(kViewModeEntry), std::string::npos);
}

// The files are found whatever the case of their names, and their bytes arrive unchanged, with
// line ends, NUL and control bytes. The `true` in the recorded reads asks for a missing file to be
// created, which is how Mode.kml.ini comes to exist with no contents.
TEST_F(StartupFilesTest, ReadTemplatesReadsTheThreeFilesWhole) {
  files().put(std::string(kExtension) + "\\NET.KML.INI", "net\r\n");
  files().put(std::string(kExtension) + "\\GPS.kml.ini", std::string("gps\0\x01", 5));
  // Set beforehand to show that a missing template clears the field instead of leaving the old
  // value.
  state_.ModeKmlTemplate = "earlier";
  ReadTemplates(ctx_, steps_);
  EXPECT_EQ(state_.NetKmlTemplate, "net\r\n");
  EXPECT_EQ(state_.GpsKmlTemplate, std::string("gps\0\x01", 5));
  EXPECT_EQ(state_.ModeKmlTemplate, "") << "a missing template is empty";
  EXPECT_EQ(files().contents(std::string(kExtension) + "\\Mode.kml.ini"), "") << "created empty";
  EXPECT_FALSE(steps_.failed());
  EXPECT_LINES(desktop_.log().lines({"ReadFile"}),
               (Lines{
                   R"(ReadFile("C:\Program Files\Kestavo\Net.kml.ini", true) = "net\r\n")",
                   R"(ReadFile("C:\Program Files\Kestavo\GPS.kml.ini", true) = "gps\x00\x01")",
                   R"(ReadFile("C:\Program Files\Kestavo\Mode.kml.ini", true) = "")",
               }));
}

// An unreadable template is treated differently from a missing one: its field keeps the earlier
// text and the error is noted, yet the remaining templates are still read. Net.kml.ini is missing
// here too, which adds no error.
TEST_F(StartupFilesTest, ATemplateThatCannotBeReadKeepsItsFieldAndIsReported) {
  files().put(std::string(kExtension) + "\\GPS.kml.ini", "new gps");
  files().lock(std::string(kExtension) + "\\GPS.kml.ini");
  files().put(std::string(kExtension) + "\\Mode.kml.ini", "mode");
  state_.GpsKmlTemplate = "earlier";
  ReadTemplates(ctx_, steps_);
  EXPECT_EQ(state_.GpsKmlTemplate, "earlier");
  EXPECT_EQ(state_.ModeKmlTemplate, "mode") << "the next step runs";
  EXPECT_EQ(steps_.error_line(), "err=70 Permission denied");
}

// The patterns are recognised in any letter case, and the result is stored back in the state, so
// the template with its patterns is gone after this call.
TEST_F(StartupFilesTest, NetFileLinksTheGpsFileAndKeepsTheFilledTemplate) {
  state_.NetKmlTemplate = "<n>[Title]</n><href>[gpskml]</href>";
  WriteNetFile(ctx_, steps_);
  const std::string filled = "<n>GPS</n><href>C:\\Program Files\\Kestavo\\GPS.KML</href>";
  EXPECT_EQ(state_.NetKmlTemplate, filled);
  EXPECT_EQ(files().contents(std::string(kExtension) + "\\NET.kml"),
            NetDocument(filled) + "\r\n");
  EXPECT_FALSE(steps_.failed());

  // An empty template still gives a complete document, just without an entry, and it replaces the
  // earlier NET.kml.
  state_.NetKmlTemplate = "";
  WriteNetFile(ctx_, steps_);
  EXPECT_EQ(files().contents(std::string(kExtension) + "\\NET.kml"), NetDocument("") + "\r\n");
}

// Being held open stops a replacement but not a write in place, so NET.kml is still updated. A
// lock stops both, and the error reaches Steps.
TEST_F(StartupFilesTest, NetFileHeldOpenIsWrittenInPlaceAndALockIsReported) {
  const std::string net = std::string(kExtension) + "\\NET.kml";
  files().put(net, "old\r\n");
  files().hold_open(net);
  state_.NetKmlTemplate = "[TITLE]";
  WriteNetFile(ctx_, steps_);
  EXPECT_EQ(files().contents(net), NetDocument("GPS") + "\r\n");
  EXPECT_FALSE(steps_.failed());
  EXPECT_EQ(files().names(kExtension), Lines{"NET.kml"});

  // Released first, so that the lock is the only thing in the way of the second write.
  files().hold_open(net, false);
  files().lock(net);
  // The first call turned the template into "GPS", so the pattern has to be set again for the
  // check below to mean anything.
  state_.NetKmlTemplate = "[TITLE]";
  WriteNetFile(ctx_, steps_);
  EXPECT_EQ(state_.NetKmlTemplate, "GPS") << "filled even though the write fails";
  EXPECT_EQ(steps_.number(), kErrPermissionDenied);
}

TEST_F(StartupFilesTest, TheEntryLinksTheModeFileAndNetTheGpsFile) {
  // In the load's order: the edit uses the template as read, NET.kml the filled one.
  files().put(kMyPlaces, kPlaces);
  // With the two calls swapped, the template would already read "KESTAVO - GPS" and hold no
  // [TITLE]. The entry would then lack the marker and not be inserted.
  Update();
  WriteNetFile(ctx_, steps_);
  const std::string places = files().contents(kMyPlaces).value();
  EXPECT_NE(places.find("KESTAVO - VIEWMODE"), std::string::npos);
  EXPECT_NE(places.find("C:\\Program Files\\Kestavo\\Mode.KML"), std::string::npos);
  const std::string net = files().contents(std::string(kExtension) + "\\NET.kml").value();
  // Spelled out in full, whereas the other tests take the frame from NetDocument. Here flyToView
  // stays 1; only the entry in myplaces.kml gets 0.
  EXPECT_EQ(net,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
            "<Document>\r\n"
            "<NetworkLink><name>KESTAVO - GPS</name><flyToView>1</flyToView>"
            "<Link><href>C:\\Program Files\\Kestavo\\GPS.KML</href></Link></NetworkLink>\r\n"
            "</Document>\r\n"
            "</kml>\r\n");
  EXPECT_EQ(state_.NetKmlTemplate.find("<kml"), std::string::npos)
      << "the clipboard and Places get the fragment";
}

// The user's places in UTF-8, with letters beyond ASCII before and after the point
// where the entry goes.
constexpr char kUserPlaces[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml>\r\n<Document>\r\n"
    "\t<name>Z\xC3\xBCrich</name><open>1</open>\r\n"
    "\t<Placemark><name>\xC5\x81\xC3\xB3" "d\xC5\xBA</name></Placemark>\r\n</Document>\r\n</kml>\r\n";

// Puts the byte order mark FF FE in front and a zero byte after each character, so "a" becomes FF
// FE 61 00. This is right for ASCII only, whose high byte is zero.
std::string Utf16Le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Templates in several encodings must all give the same pure ASCII entry. Characters beyond ASCII
// become numeric references, so the entry fits a UTF-8 file whatever the template was saved in:
// both the byte FC and the pair C3 BC are U+00FC, written as &#252;.
TEST_F(StartupFilesTest, TemplatesAsEditorsSaveThemGoInOnceAndKeepTheUserBytes) {
  struct Row {
    const char* name;
    std::optional<std::string> net_file;  // nullopt: "Net.kml.ini" is missing
    const char* entry;                    // what goes in; nullptr: nothing does
  };
  // Holds a non-ASCII byte and an ampersand, as a real folder name may. Both have to be escaped in
  // the link, since a bare FC is not valid UTF-8 and a bare ampersand not valid XML.
  const std::string ansi_folder = "C:\\Users\\J\xFCrgen & Co\\Kestavo";
  const char* const entry =
      "<NetworkLink><name>KESTAVO - VIEWMODE</name><flyToView>0</flyToView>"
      "<Link><href>C:\\Users\\J&#252;rgen &amp; Co\\Kestavo\\Mode.KML</href></Link>"
      "</NetworkLink>\r\n";
  // The last three rows insert nothing because the filled text would lack the marker: "Kestavo
  // [TITLE]" becomes "Kestavo VIEWMODE", without the dash. An entry like that could not be
  // recognised later and would be added again at each start.
  const std::vector<Row> rows = {
      {"ASCII", kNetTemplate, entry},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + std::string(kNetTemplate), entry},
      {"UTF-16 with a mark", Utf16Le(kNetTemplate), entry},
      {"ANSI bytes", "<NetworkLink><name>KESTAVO - [TITLE] \xFC</name></NetworkLink>",
       "<NetworkLink><name>KESTAVO - VIEWMODE &#252;</name></NetworkLink>"},
      {"UTF-8 without a mark", "<NetworkLink><name>KESTAVO - [TITLE] \xC3\xBC</name></NetworkLink>",
       "<NetworkLink><name>KESTAVO - VIEWMODE &#252;</name></NetworkLink>"},
      {"no marker once filled", "<NetworkLink><name>Kestavo [TITLE]</name></NetworkLink>",
       nullptr},
      {"empty", "", nullptr},
      {"missing", std::nullopt, nullptr},
  };
  const std::string user = kUserPlaces;
  // 14 bytes of open mark plus the CR.
  const std::size_t cut = user.find("<open>1</open>") + 15;  // after the CR
  for (const Row& row : rows) {
    sim::Rig scene;
    sim::Desktop& desktop = scene.desktop;
    desktop.files().set_extension_folder(ansi_folder);
    desktop.files().put(kMyPlaces, user);
    if (row.net_file) desktop.files().put(ansi_folder + "\\Net.kml.ini", *row.net_file);
    Context& ctx = scene.context;
    // Three starts on one desktop: the first inserts, the others must find the marker. For the
    // missing template, the first read creates an empty file, which the later starts then read.
    for (int start = 0; start < 3; ++start) {
      Steps steps;
      ReadTemplates(ctx, steps);
      UpdateMyPlaces(ctx, steps, kKmlFolder, [] {});
      EXPECT_FALSE(steps.failed()) << "row: " << row.name << ": " << steps.error_line();
    }
    const std::string places = desktop.files().contents(kMyPlaces).value();
    if (row.entry == nullptr) {
      EXPECT_EQ(places, user) << "row: " << row.name;
      EXPECT_EQ(desktop.log().count("ReplaceFile"), 0u) << "row: " << row.name;
      EXPECT_EQ(desktop.files().contents(kLogPath),
                std::string(kLogNoMarkerInEntry) + "\r\n" + kLogNoMarkerInEntry + "\r\n" +
                    kLogNoMarkerInEntry + "\r\n")
          << "row: " << row.name;
    } else {
      EXPECT_EQ(places, user.substr(0, cut) + row.entry + user.substr(cut))
          << "row: " << row.name << ": the entry once, every other byte kept";
      EXPECT_EQ(desktop.log().count("ReplaceFile"), 1u) << "row: " << row.name;
    }
  }
}

// Without a usable extension folder there is no path for a link to point to, so even a good
// template must not lead to an entry or a NET.kml. ReadTemplates reports this with one error and
// one log line for all three templates; the later calls add no line of their own.
TEST_F(StartupFilesTest, AFolderWithoutAUsableNameTouchesNoFile) {
  files().put(kMyPlaces, kPlaces);
  files().put(std::string(kExtension) + "\\Net.kml.ini", kNetTemplate);
  files().set_extension_folder_unusable();
  ReadTemplates(ctx_, steps_);
  EXPECT_EQ(steps_.error_line(), "err=76 Path not found");
  EXPECT_EQ(log_lines(), Lines{kLogNoExtensionFolder});
  state_.NetKmlTemplate = kNetTemplate;  // even with a template at hand
  Update();
  WriteNetFile(ctx_, steps_);
  EXPECT_EQ(files().contents(kMyPlaces), kPlaces);
  EXPECT_EQ(writes(), 0u);
  EXPECT_EQ(desktop_.log().count("ReadFile"), 1u) << "myplaces.kml is only read";
  EXPECT_EQ(log_lines(), (Lines{kLogNoExtensionFolder, kLoaded}));
}

}  // namespace
}  // namespace kestavo::kml
