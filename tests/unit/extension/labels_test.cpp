// ReturnLabel and ReturnIndicator answer from the shared record.
#include <gtest/gtest.h>

#include "unit/extension/extension_fixture.h"

namespace kestavo {
namespace {

class LabelsTest : public ExtensionTest {};

TEST_F(LabelsTest, LabelsByNameInAnyCase) {
  state.Tilt = 45;
  state.Darkness = 255;
  struct Row {
    const char* name;
    const char* answer;
  };
  // Case is ignored but blanks are not trimmed. A name that is no label gives an empty text, and
  // that includes ge_showgps, which only ReturnIndicator knows.
  const Row rows[] = {
      {"ge_tilt", "45"},      {"GE_TILT", "45"},     {"Ge_Tilt", "45"},
      {"ge_darkness", "255"}, {"GE_Darkness", "255"}, {" ge_tilt", ""},
      {"ge_tilt ", ""},       {"ge_showgps", ""},    {"", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(extension.ReturnLabel(row.name, ""), row.answer) << '"' << row.name << '"';
  }
}

TEST_F(LabelsTest, LabelNumbersAreSignedDecimalsAndFormatIsIgnored) {
  // The ends of the 16-bit range and a negative value show that the label reports the record as it
  // stands. The clamping to 0 to 80 belongs to the tilt commands.
  const std::int16_t values[] = {0, 7, -3, 32767, -32768};
  for (std::int16_t v : values) {
    state.Tilt = v;
    const std::string expected = std::to_string(v);
    for (const char* fmt : {"", "0.00", "%d", "###"}) {
      EXPECT_EQ(extension.ReturnLabel("ge_tilt", fmt), expected) << v << " fmt " << fmt;
    }
  }
}

TEST_F(LabelsTest, IndicatorsAreTrueOrFalse) {
  struct Row {
    Flag show_gps;
    Flag running;
    const char* name;
    const char* answer;
  };
  // The first four rows set the two flags to opposite values, so an answer taken from the wrong
  // flag would fail. An unknown name gives "False" even with both flags set, where a label would
  // give an empty text.
  const Row rows[] = {
      {kTrue, kFalse, "ge_showgps", "True"},  {kFalse, kTrue, "ge_showgps", "False"},
      {kFalse, kTrue, "GE_RUNNING", "True"},  {kTrue, kFalse, "ge_running", "False"},
      {kTrue, kTrue, "ge_tilt", "False"},     {kTrue, kTrue, "ge_showgps ", "False"},
      {kTrue, kTrue, "", "False"},
  };
  for (const Row& row : rows) {
    state.ShowGps = row.show_gps;
    state.EarthRunning = row.running;
    EXPECT_EQ(extension.ReturnIndicator(row.name), row.answer) << row.name;
  }
}

TEST_F(LabelsTest, AnsweringChangesNothingAndLogsNothing) {
  state.Tilt = 45;
  const std::string name = "GE_TILT";
  extension.ReturnLabel(name, "");
  extension.ReturnIndicator(name);
  EXPECT_EQ(name, "GE_TILT");
  EXPECT_EQ(state.Tilt, 45);
  // The simulated desktop recorded no call of any kind, so answering does not touch the log file
  // either.
  EXPECT_TRUE(desktop.log().lines().empty());
}

}  // namespace
}  // namespace kestavo
