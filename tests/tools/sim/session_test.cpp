/*
 * Runs a Session on the data folder of the source tree and checks what it leaves behind: the
 * transcript, the labels and lamps, and the files on disk. The transcript goes to a string stream
 * that grows with each command, so the tests look for pieces of it with Has instead of comparing
 * the whole. Start comes before the first Send, and Release ends a run.
 */
#include "sim/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

#include "extension/labels.h"

namespace kestavo::simfront {
namespace {

namespace fs = std::filesystem;

SessionOptions Shipped() {
  SessionOptions options;
  options.data_dir = KESTAVO_SOURCE_DIR "/data";
  return options;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SessionTest, FrontEndCarriesOutTheReplacedCommand) {
  std::ostringstream out;
  Session session(Shipped(), out);
  session.Start();
  // The answer holds two commands joined by "||", and the front end carries out both. The argument
  // 30 comes back as ge_tilt=30 once Google Earth runs.
  const SendResult start = session.Send("ge_start;30");
  EXPECT_EQ(start.result, 3);
  EXPECT_EQ(start.cmd, "LOAD;KESTAVO.SKIN||GE_EMBED");
  // load;KESTAVO.SKIN goes to the extension first (not consumed), then GE_EMBED.
  EXPECT_TRUE(Has(out.str(), "    host: loads the skin KESTAVO.SKIN\n    host: GE_EMBED -> result 2\n"))
      << out.str();
  EXPECT_NE(session.state().HostPictureWindow, 0);
  // Fatal on failure, because the label checks below mean nothing until Google Earth runs.
  ASSERT_TRUE(session.WaitUntilRunning(2000));
  EXPECT_TRUE(Has(session.LabelsAndLamps(), "ge_tilt=30"));
  EXPECT_TRUE(Has(session.LabelsAndLamps(), "ge_running=True"));

  // What Google Earth did with it follows the command.
  session.Send("ge_flyto;Paris");
  // The pieces span line ends, so they also fix the order: the result first, Google Earth's
  // reaction right under it.
  EXPECT_TRUE(Has(out.str(), "  result 2\n  Google Earth: tab fly\n")) << out.str();
  EXPECT_TRUE(Has(out.str(), "  Google Earth: fly to PARIS\n  labels "));

  // A host word not consumed is carried out by the host itself.
  EXPECT_EQ(session.Send("main").result, 0);
  EXPECT_TRUE(Has(out.str(), "> main\n  result 0\n    host: shows its main screen\n"));
  EXPECT_EQ(session.extension().GpsSuspended, kTrue);

  // ge_close gives EXIT, which the host offers the extension and then carries out.
  const SendResult close = session.Send("ge_close");
  EXPECT_EQ(close.cmd, "EXIT");
  EXPECT_TRUE(Has(out.str(), "host: leaves Kestavo's screen")) << out.str();
  session.Wait(500);
  EXPECT_TRUE(Has(session.LabelsAndLamps(), "ge_running=False"));
  session.Release();
  EXPECT_TRUE(session.released());
  EXPECT_TRUE(Has(out.str(), "released DVExtension\n"));
}

TEST(SessionTest, EveryLabelAndLampOfKestavosTablesIsShownWithItsAnswer) {
  std::ostringstream out;
  Session session(Shipped(), out);
  session.Start();
  session.Send("ge_settilt;30");
  const std::string shown = session.Show();
  const struct {
    const char* heading;
    std::span<const NamedAnswer> table;
    bool label;
  } kinds[] = {{"labels", LabelTable(), true}, {"lamps", IndicatorTable(), false}};
  for (const auto& kind : kinds) {
    // Builds one string such as "labels name=answer name=answer" in table order, so a missing or
    // reordered entry breaks the match.
    std::string expected = kind.heading;
    for (const NamedAnswer& entry : kind.table) {
      expected += std::string(" ") + entry.name + "=" +
                  (kind.label ? session.extension().ReturnLabel(entry.name, "")
                              : session.extension().ReturnIndicator(entry.name));
    }
    EXPECT_TRUE(Has(session.LabelsAndLamps(), expected)) << session.LabelsAndLamps();
    EXPECT_TRUE(Has(shown, expected)) << shown;
  }
  // The blank after 30 closes the value; without it ge_tilt=300 would match too.
  EXPECT_TRUE(Has(out.str(), "> ge_settilt;30\n  result 2\n  labels ge_tilt=30 ")) << out.str();
  EXPECT_TRUE(Has(session.LabelsAndLamps(), "ge_tilt=30 ")) << session.LabelsAndLamps();
}

TEST(SessionTest, FilesAreRealFilesInTheNamedFolder) {
  const fs::path folder = fs::temp_directory_path() / "kestavo-session-test";
  // Clears what an interrupted run left, so old files cannot satisfy the checks below.
  fs::remove_all(folder);
  const fs::path zooms = fs::temp_directory_path() / "kestavo-session-test-zooms.ini";
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // session reads it.
  std::ofstream(zooms, std::ios::binary) << "0=111\r\n50=222\r\n";
  {
    // The session lives in this block only, so the check after it sees the folder once the session
    // is destroyed.
    std::ostringstream out;
    SessionOptions options = Shipped();
    options.folder = folder;
    options.zooms = zooms;
    Session session(options, out);
    session.Start();
    EXPECT_EQ(session.ExtensionFolder(), folder / "C" / "Kestavo");
    EXPECT_TRUE(fs::is_regular_file(folder / "C" / "Kestavo" / "NET.kml"));
    EXPECT_TRUE(fs::is_regular_file(folder / "C" / "kestavo.txt"));
    EXPECT_TRUE(Has(session.Show(), "zoom table 0=111 50=222"));
    EXPECT_EQ(session.files().written().at("net.kml"), 1);
    EXPECT_EQ(session.WrittenRange(), std::nullopt);
    session.SetFix({.valid = true, .Lat = 1, .Lon = 2, .speed = 30, .Hdg = 3, .Sats = 5});
    session.Send("ge_start");
    // 55.56 passes the threshold 50 and gives 222; an unconverted 30 would stay below it and give
    // 111.
    EXPECT_EQ(session.WrittenRange(), 222);  // 30 knots is 55.56 km/h
    session.Release();
  }
  // A named folder stays, with what the run wrote.
  EXPECT_TRUE(fs::is_regular_file(folder / "C" / "Kestavo" / "GPS.kml"));
  fs::remove_all(folder);
  fs::remove(zooms);
}

TEST(SessionTest, MissingDataFileIsReported) {
  std::ostringstream out;
  SessionOptions options;
  options.data_dir = "/nonexistent/kestavo-data";
  // The constructor itself must throw; Start is not reached.
  EXPECT_THROW(Session(options, out), std::runtime_error);
}

}  // namespace
}  // namespace kestavo::simfront
