/*
 * Pins down how a command is split at semicolons, looked up by its first field and answered with a
 * result code. The splitter and the word table are tested directly, and the other tests pass whole
 * commands to ProcessCommand, mostly through Run, which leaves any replacement text in cmd. The
 * result is 3 for ge_start and ge_close, which hand the host a new command, 2 for the other ge_
 * words of the table, and 0 for the host's own words and unknown ones. Logging comes first: if the
 * entry cannot be made, the call throws and the command has no effect.
 */
#include "extension/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/extension/extension_fixture.h"

namespace kestavo {
namespace {

TEST(SplitFieldsTest, SplitsAtEverySemicolonKeepingEmptyFields) {
  struct Row {
    const char* name;
    std::string command;
    std::vector<std::string> fields;
  };
  // There is one field more than there are separators, so ";;" gives three empty ones. The
  // explicit length of 5 keeps the NUL and the c after it, which a plain C string would lose.
  const Row rows[] = {
      {"word alone", "ge_play", {"ge_play"}},
      {"empty middle field", "ge_start;;50", {"ge_start", "", "50"}},
      {"trailing separator", "ge_flyto;", {"ge_flyto", ""}},
      {"only separators", ";;", {"", "", ""}},
      {"no trimming", " a ; b ", {" a ", " b "}},
      {"NUL inside a field", std::string("a;b\0c", 5), {"a", std::string("b\0c", 3)}},
  };
  for (const Row& row : rows) EXPECT_EQ(SplitFields(row.command), row.fields) << row.name;
}

TEST(SplitFieldsTest, HundredThousandFields) {
  std::string command = "ge_settilt";
  for (int i = 0; i < 100000; ++i) command += ";7";
  const auto fields = SplitFields(command);
  // The word itself plus 100000 arguments. ASSERT stops the test here on a wrong count, so back()
  // is not called on an empty vector.
  ASSERT_EQ(fields.size(), 100001u);
  EXPECT_EQ(fields.back(), "7");
}

TEST(CommandTableTest, WordsAreUniqueLowerCaseAndInTheirOrder) {
  // The whole list is compared in order, so adding, moving or recasing a word in the table also
  // needs a change here.
  const std::vector<std::string> expected = {
      "ge_start",     "ge_close",      "ge_embed",       "ge_flyto",       "ge_getdirections",
      "ge_clear",     "ge_fulltour",   "ge_turntour",    "ge_showroute",   "ge_play",
      "ge_stop",      "ge_togglegps",  "ge_gpsoff",      "ge_gpson",       "ge_settilt",
      "ge_addtilt",   "ge_roadmode",   "ge_daymode",     "ge_nightmode",   "ge_setdarkness",
      "ge_adddarkness", "ge_loadzooms", "exit",          "load",           "main",
      "esc",          "cancel"};
  std::vector<std::string> words;
  for (const CommandEntry& entry : CommandTable()) words.push_back(entry.word);
  EXPECT_EQ(words, expected);
}

class ProcessCommandTest : public ExtensionTest {};

TEST_F(ProcessCommandTest, ResultOfEveryWord) {
  for (const CommandEntry& entry : CommandTable()) {
    // The words run bare, without arguments, and the ge_ words still answer 2: the result tells
    // that the word was recognised, not that it had something to do.
    const std::int16_t expected =
        (std::string(entry.word) == "ge_start" || std::string(entry.word) == "ge_close") ? 3
        : (std::string(entry.word) == "exit" || std::string(entry.word) == "load" ||
           std::string(entry.word) == "main" || std::string(entry.word) == "esc" ||
           std::string(entry.word) == "cancel")
            ? 0
            : 2;
    EXPECT_EQ(Run(entry.word), expected) << entry.word;
  }
}

TEST_F(ProcessCommandTest, WordsMatchInAnyCaseButExactly) {
  struct Row {
    const char* command;
    std::int16_t result;
  };
  // Only the case of letters is forgiven. A blank beside the word, an extra character or an empty
  // first field makes it unknown, while arguments after the first semicolon do not affect the
  // match.
  const Row rows[] = {
      {"GE_CLOSE", 3},       {"Ge_SetTilt;10", 2}, {"ge_start ", 0},
      {" ge_start", 0},      {"foo;bar", 0},       {"exit;x", 0},
      {"ge_settilt2", 0},    {";ge_play", 0},      {"ge_\xC4", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.command), row.result) << row.command;
}

TEST_F(ProcessCommandTest, EveryCommandIsLoggedWithTheFormsTag) {
  Run("foo;bar");
  Run("GE_CLOSE");
  // An unknown command is logged too, and the text is kept as it came, with its arguments and its
  // own case.
  EXPECT_EQ(Log(), "PC: foo;bar : KESTAVO\r\nPC: GE_CLOSE : KESTAVO\r\n");
}

TEST_F(ProcessCommandTest, EmptyCommandReturnsZeroAndLogsNothing) {
  EXPECT_EQ(Run(""), 0);
  // No value at all means that the log file was not even created, which is stricter than an empty
  // log.
  EXPECT_EQ(desktop.files().contents(kLogPath), std::nullopt);
  EXPECT_EQ(cmd, "");
}

TEST_F(ProcessCommandTest, StartAndCloseHandTheHostACommand) {
  EXPECT_EQ(Run("ge_start;30;200"), 3);
  // The whole text is replaced, arguments included, whatever the case of the command that came in.
  EXPECT_EQ(cmd, "LOAD;KESTAVO.SKIN||GE_EMBED");
  EXPECT_EQ(Run("GE_CLOSE"), 3);
  EXPECT_EQ(cmd, "EXIT");
  EXPECT_EQ(Run("ge_play"), 2);
  EXPECT_EQ(cmd, "ge_play");  // other commands leave CMD as it was
}

TEST_F(ProcessCommandTest, FormWithoutTagFailsTowardsTheHostAndRunsNothing) {
  form->remove("Tag");
  state.Tilt = 45;
  cmd = "ge_settilt;10";
  try {
    extension.ProcessCommand(cmd, form);
    // FAIL records the failure and returns from the test, so the handler below sees only what
    // ProcessCommand throws.
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kErrNoSuchMember);
  }
  // Still 45, so the tilt command did not run before the tag was found missing.
  EXPECT_EQ(state.Tilt, 45);
  cmd = "ge_start";
  EXPECT_THROW(extension.ProcessCommand(cmd, form), Failure);
  // The host must not be handed the start-up command by a call that failed.
  EXPECT_EQ(cmd, "ge_start");
  EXPECT_EQ(desktop.files().contents(kLogPath), std::nullopt);
}

TEST_F(ProcessCommandTest, NoFormFailsAsAnObjectNotSet) {
  cmd = "ge_play";
  try {
    extension.ProcessCommand(cmd, nullptr);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    // A null form is told apart from a form that lacks its Tag by the error number.
    EXPECT_EQ(f.number(), kErrObjectNotSet);
  }
}

TEST_F(ProcessCommandTest, UnwritableLogFailsTowardsTheHostAndRunsNothing) {
  desktop.files().put(kLogPath, "");
  // The log exists but cannot be appended to, so the failure comes from writing the entry, before
  // the tilt is touched.
  desktop.files().lock(kLogPath);
  state.Tilt = 45;
  cmd = "ge_settilt;10";
  EXPECT_THROW(extension.ProcessCommand(cmd, form), Failure);
  EXPECT_EQ(state.Tilt, 45);
}

TEST_F(ProcessCommandTest, BadInputGetsTheGrammarsAnswer) {
  std::string many = "ge_settilt";
  for (int i = 0; i < 100000; ++i) many += ";";
  std::string megabyte(1 << 20, 'x');
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  struct Row {
    const char* name;
    std::string command;
    std::int16_t result;
  };
  // A bad argument does not change the result: once the word matches, the answer is 2. The two NUL
  // rows give their lengths, 9 and 14, so that the bytes after the NUL really reach the parser.
  const Row rows[] = {
      {"100000 empty fields", many, 2},
      {"a megabyte of text", megabyte, 0},
      {"a megabyte argument", "ge_settilt;" + megabyte, 2},
      {"bytes above 127", high, 0},
      {"NUL inside the word", std::string("ge_play\0x", 9), 0},
      {"NUL inside an argument", std::string("ge_settilt;1\0" "9", 14), 2},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.command), row.result) << row.name;
}

}  // namespace
}  // namespace kestavo
