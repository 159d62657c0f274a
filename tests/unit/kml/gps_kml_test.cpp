/*
 * Runs WriteGpsKml and the three readers of the receiver's `valid` member on a simulated desktop,
 * then compares the exact text that lands in the simulated files. The fixture puts a simulated
 * receiver, two templates and a zoom table into the shared state. A test then changes the
 * receiver, the state or the folder, calls the writer with a name, and reads the file of that name
 * back. Bad input must show as an untouched file rather than an exception, so those tests put an
 * older file there first or count the logged file calls.
 */
#include "kml/gps_kml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/shared_state.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"
#include "support/expect_lines.h"

namespace kestavo::kml {
namespace {

constexpr char kFolder[] = "C:\\Car PC\\Kestavo";
constexpr char kGpsFile[] = "C:\\Car PC\\Kestavo\\GPS.kml";
constexpr char kModeFile[] = "C:\\Car PC\\Kestavo\\Mode.kml";

// Every placeholder once, and the two that these files leave alone.
constexpr char kAllPlaceholders[] =
    "[TITLE]|[GPSPATH]|[GPSLAT]|[GPSLON]|[GPSALT]|[GPSSPD]|[GPSHDG]|[GPSSATS]|[GPSTILT]|"
    "[GPSRANGE]|[DARKNESS]|[GPSKML]";

// Each row is a speed threshold in the user's unit, then the range used from that speed on. With
// 10 knots in metric units, 18.52 lies between 0 and 30, so the range is 300.
const std::vector<ZoomRow> kTownTable = {{0, 300}, {30, 600}, {50, 900}};

// Starts each test from a complete, valid fix and from templates that hold the whole placeholder
// list, so a test sets only what it is about.
class WriteGpsKmlTest : public ::testing::Test {
 protected:
  WriteGpsKmlTest() {
    desktop_.files().set_extension_folder(kFolder);
    gps_->set_fix(48.1372, 11.5756, 519.0, 10.0, 230.5, 8);
    // The state and gps_ share one object, so a later gps_->set() is what the next WriteGpsKml
    // reads.
    state_.GpsSource = gps_;
    state_.GpsKmlTemplate = kAllPlaceholders;
    state_.ModeKmlTemplate = kAllPlaceholders;
    state_.Tilt = 45;
    state_.MetricUnits = kTrue;
    state_.ZoomTable = kTownTable;
  }

  // A missing file gives an empty optional, which equals no text, so comparing with the expected
  // text also checks that the file exists.
  std::optional<std::string> written(const char* path) { return desktop_.files().contents(path); }

  // Must stay the first member: the references below point into the rig, and gps_ is installed
  // through desktop_, so both need it already built.
  sim::Rig rig_;
  sim::Desktop& desktop_ = rig_.desktop;
  std::shared_ptr<sim::SimGps> gps_ = sim::InstallGps(desktop_.automation());
  SharedState& state_ = rig_.state;
  Context& ctx_ = rig_.context;
};

TEST_F(WriteGpsKmlTest, FillsEveryPlaceholderOfTheGpsFile) {
  desktop_.log().clear();
  WriteGpsKml(ctx_, "GPS");
  // 10 knots are 18.52 km/h, shown rounded as 19. The darkness and "[GPSKML]" placeholders stay as
  // they are in this file, and a line end is added after the template's text.
  EXPECT_EQ(written(kGpsFile),
            "GPS|C:\\Car PC\\Kestavo\\|48.1372|11.5756|519|19 Km/h|230.5|8|45|300|[DARKNESS]|"
            "[GPSKML]\r\n");
  // Each member is read once and in this order, although the speed serves both its own text and
  // the range. The 87 bytes are the filled text of 85 and the CR LF.
  EXPECT_LINES(desktop_.log().lines({"Get", "ReplaceFile", "WriteFile"}),
               (std::vector<std::string>{
                   R"(Get(Drivolan.GPS, "Lat") = 48.1372#)",
                   R"(Get(Drivolan.GPS, "Lon") = 11.5756#)",
                   R"(Get(Drivolan.GPS, "Alt") = 519#)",
                   R"(Get(Drivolan.GPS, "speed") = 10#)",
                   R"(Get(Drivolan.GPS, "Hdg") = 230.5#)",
                   R"(Get(Drivolan.GPS, "Sats") = 8)",
                   R"(ReplaceFile("C:\Car PC\Kestavo\GPS.kml", 87 bytes))",
               }));
  EXPECT_FALSE(desktop_.files().exists(kModeFile));
  EXPECT_EQ(state_.GpsKmlTemplate, kAllPlaceholders) << "the template itself is not filled";
}

// The path and the text of "[GPSPATH]" are kept between writes; another folder (and
// another file name) makes them again, so no write goes to the folder of the last.
TEST_F(WriteGpsKmlTest, KeptPathsFollowTheFolderAndTheName) {
  // One template for both names, so that the results differ only by title and folder.
  state_.GpsKmlTemplate = state_.ModeKmlTemplate = "[TITLE] [GPSPATH]";
  WriteGpsKml(ctx_, "GPS");
  WriteGpsKml(ctx_, "Mode");
  desktop_.files().set_extension_folder("C:\\Other & Co");
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(written(kGpsFile), "GPS C:\\Car PC\\Kestavo\\\r\n");
  EXPECT_EQ(written(kModeFile), "Mode C:\\Car PC\\Kestavo\\\r\n");
  // The "&" is escaped in the text that goes into the KML, while the path on disk keeps the plain
  // character.
  EXPECT_EQ(written("C:\\Other & Co\\GPS.kml"), "GPS C:\\Other &amp; Co\\\r\n");
  EXPECT_FALSE(desktop_.files().exists("C:\\Other & Co\\Mode.kml"));
}

TEST_F(WriteGpsKmlTest, ModeFileCarriesTheDarkness) {
  struct Row {
    std::int16_t darkness;
    const char* text;
  };
  // Darkness becomes two upper-case hex digits: 10 and 15 need the leading zero, 16 is the first
  // value that fills both digits, and 255 is the largest that fits.
  for (const Row& row :
       {Row{0, "00"}, Row{10, "0A"}, Row{15, "0F"}, Row{16, "10"}, Row{255, "FF"}}) {
    state_.Darkness = row.darkness;
    WriteGpsKml(ctx_, "Mode");
    EXPECT_EQ(
        written(kModeFile),
        std::string("Mode|C:\\Car PC\\Kestavo\\|48.1372|11.5756|519|19 Km/h|230.5|8|45|300|") +
            row.text + "|[GPSKML]\r\n")
        << "darkness " << row.darkness;
  }
  EXPECT_FALSE(desktop_.files().exists(kGpsFile));
}

TEST_F(WriteGpsKmlTest, NameSelectsTemplateFileAndTitle) {
  state_.GpsKmlTemplate = "gps [title] [darkness]";
  state_.ModeKmlTemplate = "mode [Title] [Darkness] [gpstilt] [GpsRange]";
  state_.Darkness = 10;
  WriteGpsKml(ctx_, "GPS");
  // The darkness placeholder stays in the GPS file, in the case in which the template spells it.
  EXPECT_EQ(written(kGpsFile), "gps GPS [darkness]\r\n");
  WriteGpsKml(ctx_, "Mode");
  EXPECT_EQ(written(kModeFile), "mode Mode 0A 45 300\r\n") << "placeholders in any case";
  // Only "GPS" exactly selects the GPS template; "gps.kml" is GPS.kml on Windows.
  WriteGpsKml(ctx_, "gps");
  // The title is the name as passed, here in lower case, and the text comes from the Mode
  // template.
  EXPECT_EQ(written(kGpsFile), "mode gps 0A 45 300\r\n");
}

TEST_F(WriteGpsKmlTest, NumberTextHasADecimalPointInAnyLocale) {
  desktop_.locale().set_decimal_separator(",");
  gps_->set_fix(48.5, -0.125, -4.25, 0.0, 359.75, 12);
  gps_->set("Sats", 8.5);  // plain text: its separator stays
  state_.GpsKmlTemplate = "[GPSLAT] [GPSLON] [GPSALT] [GPSHDG] [GPSSATS] [GPSSPD]";
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(written(kGpsFile), "48.5 -0.125 -4.25 359.75 8,5 0 Km/h\r\n");
}

TEST_F(WriteGpsKmlTest, SpeedTextAndRangeInTheUsersUnit) {
  struct Row {
    double knots;
    bool metric;
    const char* expected;  // "[GPSSPD] [GPSRANGE]"
  };
  // The threshold is compared with the unrounded speed in the user's unit, so 20 knots give 600 as
  // 37.04 km/h but 300 as 23.02 mi/h. A negative speed lies below the first threshold and still
  // gets the first row's range.
  const Row rows[] = {
      {10, true, "19 Km/h 300"},   // 18.52
      {10, false, "12 Mi/h 300"},  // 11.50779
      {0, true, "0 Km/h 300"},      {0, false, "0 Mi/h 300"}, {20, true, "37 Km/h 600"},  // 37.04
      {20, false, "23 Mi/h 300"},                                                         // 23.02
      {27, true, "50 Km/h 900"},                                                          // 50.004
      {16.19, true, "30 Km/h 300"},  // 29.98: shown as 30, yet below the threshold 30
      {-10, true, "-19 Km/h 300"},   // halves and all away from zero
  };
  state_.GpsKmlTemplate = "[GPSSPD] [GPSRANGE]";
  for (const Row& row : rows) {
    gps_->set("speed", row.knots);
    state_.MetricUnits = ToFlag(row.metric);
    WriteGpsKml(ctx_, "GPS");
    EXPECT_EQ(written(kGpsFile), std::string(row.expected) + "\r\n")
        << row.knots << " knots, metric " << row.metric;
  }
}

TEST_F(WriteGpsKmlTest, BadFixesWriteNothing) {
  struct Row {
    const char* name;
    std::function<void(sim::SimGps&)> spoil;
  };
  const double kNaN = std::nan("");
  const double kInf = std::numeric_limits<double>::infinity();
  // Each row spoils one member of an otherwise good fix. Values are not coerced or wrapped: the
  // text "48.5" is no latitude, a flag is no speed, and a heading of 720 is refused rather than
  // reduced to 0.
  const std::vector<Row> rows = {
      {"member fails", [](sim::SimGps& g) { g.fail_member("Alt", 438); }},
      {"member missing", [](sim::SimGps& g) { g.remove("Hdg"); }},
      {"null", [](sim::SimGps& g) { g.set("Lat", Value::null()); }},
      {"empty", [](sim::SimGps& g) { g.set("Lon", Value()); }},
      {"text", [](sim::SimGps& g) { g.set("Lat", "48.5"); }},
      {"flag", [](sim::SimGps& g) { g.set("speed", true); }},
      {"object", [&](sim::SimGps& g) { g.set("Sats", ObjectRef(gps_)); }},
      {"NaN", [&](sim::SimGps& g) { g.set("speed", kNaN); }},
      {"infinity", [&](sim::SimGps& g) { g.set("Alt", kInf); }},
      {"huge speed", [](sim::SimGps& g) { g.set("speed", 1e300); }},
      {"speed beyond the bound", [](sim::SimGps& g) { g.set("speed", kMaxSpeedKnots * 2); }},
      {"latitude beyond 90", [](sim::SimGps& g) { g.set("Lat", 90.0001); }},
      {"longitude beyond -180", [](sim::SimGps& g) { g.set("Lon", std::int32_t{-181}); }},
      {"heading beyond 360", [](sim::SimGps& g) { g.set("Hdg", 720.0); }},
      {"altitude beyond the bound", [](sim::SimGps& g) { g.set("Alt", 1e7); }},
      {"negative satellites", [](sim::SimGps& g) { g.set("Sats", std::int16_t{-1}); }},
  };
  for (const Row& row : rows) {
    // A new rig for each row, so that neither the call log nor a spoiled member carries over to
    // the next.
    sim::Rig scene;
    sim::Desktop& desktop = scene.desktop;
    desktop.files().set_extension_folder(kFolder);
    // With an older file in place, "left alone" can be told from "emptied" or "deleted".
    desktop.files().put(kGpsFile, "previous\r\n");
    auto gps = sim::InstallGps(desktop.automation());
    gps->set_fix(48.1372, 11.5756, 519.0, 10.0, 230.5, 8);
    row.spoil(*gps);
    scene.state = state_;
    // Has to follow the copy of the state, which brings along the fixture's unspoiled receiver.
    scene.state.GpsSource = gps;
    EXPECT_NO_THROW(WriteGpsKml(scene.context, "GPS")) << "row: " << row.name;
    EXPECT_EQ(desktop.files().contents(kGpsFile), "previous\r\n") << "row: " << row.name;
    EXPECT_EQ(desktop.log().count("ReplaceFile") + desktop.log().count("WriteFile"), 0u)
        << "row: " << row.name;
    gps->set("Sats", std::int16_t{8});  // the object row holds the object itself
  }
}

TEST_F(WriteGpsKmlTest, BoundsThemselvesAreWritten) {
  // The limits are inclusive. The top speed of 10000 knots gives 10000 * 1.852 = 18520 km/h.
  gps_->set_fix(-90.0, 180.0, -kMaxAltitude, kMaxSpeedKnots, -360.0, 0);
  state_.GpsKmlTemplate = "[GPSLAT] [GPSLON] [GPSALT] [GPSHDG] [GPSSATS] [GPSSPD]";
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(written(kGpsFile), "-90 180 -100000 -360 0 18520 Km/h\r\n");
}

TEST_F(WriteGpsKmlTest, NoGpsObjectWritesNeitherFile) {
  state_.GpsSource = nullptr;
  WriteGpsKml(ctx_, "GPS");
  WriteGpsKml(ctx_, "Mode");
  EXPECT_EQ(desktop_.files().names(kFolder), std::vector<std::string>{});
  // Not even an attempt at a file is logged, so the missing receiver is noticed before any file
  // work.
  EXPECT_EQ(desktop_.log().count(sim::Area::kFiles), 0u);
}

TEST_F(WriteGpsKmlTest, AFileThatCannotBeWrittenFailsSilentlyUntilItCan) {
  desktop_.files().put(kGpsFile, "previous\r\n");
  desktop_.files().lock(kGpsFile);
  EXPECT_NO_THROW(WriteGpsKml(ctx_, "GPS"));
  EXPECT_EQ(written(kGpsFile), "previous\r\n");
  desktop_.files().lock(kGpsFile, false);
  desktop_.files().hold_open(kGpsFile);  // Google Earth reading it: written in place
  state_.GpsKmlTemplate = "[GPSTILT]";
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(written(kGpsFile), "45\r\n");
  // No temporary file stays behind, neither from the failed write nor from the one made in place.
  EXPECT_EQ(desktop_.files().names(kFolder), (std::vector<std::string>{"GPS.kml"}));
}

TEST_F(WriteGpsKmlTest, ReplacementsThatHoldLaterPlaceholdersAreFilledAgain) {
  // A folder name may hold brackets; "[GPSPATH]" comes before "[GPSLAT]".
  desktop_.files().set_extension_folder("C:\\[GPSLAT]");
  // The path is filled in first and brings "[GPSLAT]" into the text, where the later pass for the
  // latitude turns it into 48.1372. The name of the file on disk keeps its brackets.
  state_.GpsKmlTemplate = "[GPSPATH]GPS.kml [TITLE]";
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(desktop_.files().contents("C:\\[GPSLAT]\\GPS.kml"), "C:\\48.1372\\GPS.kml GPS\r\n");
  // A negative tilt is written as it stands, without being clamped to 0.
  state_.Tilt = -5;
  state_.GpsKmlTemplate = "[GPSTILT] [gpsrange]";
  WriteGpsKml(ctx_, "GPS");
  EXPECT_EQ(desktop_.files().contents("C:\\[GPSLAT]\\GPS.kml"), "-5 300\r\n");
}

TEST_F(WriteGpsKmlTest, TemplatesOfAnySizeAndContent) {
  struct Row {
    const char* name;
    std::string templ;
    std::string expected;
  };
  std::string mega;
  std::string mega_filled;
  // 65536 copies of 24 characters make about 1.5 MB with 131072 placeholders, each replaced by a
  // text one character shorter.
  for (int i = 0; i < 1 << 16; ++i) {
    mega += "<c>[GPSLON],[GPSLAT]</c>";
    mega_filled += "<c>11.5756,48.1372</c>";
  }
  // The binary row gives its lengths because a zero byte would otherwise end the string. Its
  // expected text is split after \xFF, since the digits 45 would be taken into the hex escape.
  const std::vector<Row> rows = {
      {"empty template", "", "\r\n"},
      {"no placeholders", "<kml/>", "<kml/>\r\n"},
      {"binary bytes", std::string("\0\xFF[GPSTILT]\x80", 12),
       std::string("\0\xFF"
                   "45\x80",
                   5) +
           "\r\n"},
      {"megabytes", mega, mega_filled + "\r\n"},
  };
  for (const Row& row : rows) {
    state_.GpsKmlTemplate = row.templ;
    WriteGpsKml(ctx_, "GPS");
    EXPECT_EQ(written(kGpsFile), row.expected) << "row: " << row.name;
  }
}

// The three readers of `valid`, side by side: what a command, the lamp and the tick
// make of each value and of each failed read.
TEST_F(WriteGpsKmlTest, TheFixIsValidAsEachReaderNeedsIt) {
  constexpr int kNoAnswer = 0;  // ReadFixValid answers rather than raising
  struct Row {
    const char* name;
    std::function<void()> arrange;
    int command_raises;  // the Failure number, or kNoAnswer
    bool command, lamp, tick;
    bool tick_reports_raise;
  };
  // The readers part ways on bad values: the command raises, the lamp shows false, and the tick
  // takes null as false but an unreadable flag or a raising getter as true. Of these, the tick
  // reports just the raising getter.
  const std::vector<Row> rows = {
      {"True", [&] { gps_->set("valid", Value(true)); }, kNoAnswer, true, true, true, false},
      {"False", [&] { gps_->set("valid", Value(false)); }, kNoAnswer, false, false, false, false},
      {"text True", [&] { gps_->set("valid", Value("True")); }, kNoAnswer, true, true, true,
       false},
      {"null", [&] { gps_->set("valid", Value::null()); }, 94, false, false, false, false},
      {"no flag", [&] { gps_->set("valid", Value("yes")); }, 13, false, false, true, false},
      {"getter raises", [&] { gps_->fail_member("valid", 438); }, 438, false, false, true, true},
  };
  for (const Row& row : rows) {
    // The rows share one receiver, so its value and any failure set by the row before are put back
    // first.
    gps_->set("valid", Value(true));
    gps_->fail_member("valid", 0);
    row.arrange();
    if (row.command_raises == kNoAnswer) {
      EXPECT_EQ(ReadFixValid(ctx_), row.command) << row.name;
    } else {
      // Caught by hand because the error number matters too; ADD_FAILURE covers the case where
      // nothing is thrown.
      try {
        ReadFixValid(ctx_);
        ADD_FAILURE() << row.name << ": no Failure";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), row.command_raises) << row.name;
      }
    }
    EXPECT_EQ(FixValidForLamp(ctx_), row.lamp) << row.name;
    // Declared anew for each row, so a failure reported earlier cannot pass for this row's.
    std::optional<MemberFailure> raised;
    EXPECT_EQ(FixValidForTick(ctx_, raised), row.tick) << row.name;
    EXPECT_EQ(raised.has_value(), row.tick_reports_raise) << row.name;
  }

  // With no receiver the lamp still answers false, while the command's reader raises.
  state_.GpsSource = nullptr;
  EXPECT_FALSE(FixValidForLamp(ctx_)) << "no GPS object";
  try {
    ReadFixValid(ctx_);
    ADD_FAILURE() << "no GPS object: no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrObjectNotSet);
  }
}

}  // namespace
}  // namespace kestavo::kml
