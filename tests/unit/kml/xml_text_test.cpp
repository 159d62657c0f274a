/*
 * Checks that text from several encodings becomes ASCII-only XML, with other characters written as
 * decimal references. XmlText takes a value in the ANSI code page and also escapes markup, while
 * DecodeTemplate takes the bytes of a whole template, works out their encoding and leaves the
 * markup as it is. Both get the simulated locale of the fixture, so the expected numbers hold for
 * code page 1252.
 */
#include "kml/xml_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/call_log.h"
#include "platform/sim/locale.h"

namespace kestavo::kml {
namespace {

// UTF-16 bytes of ASCII text, with the byte-order mark.
std::string Utf16(std::string_view ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    // Braces make a string of the two listed bytes, so "A" gives 00 41 or 41 00. Parentheses would
    // select the constructor that takes a count and a character.
    out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

class XmlTextTest : public ::testing::Test {
 protected:
  sim::CallLog log_;
  // Must stay below log_, since members are initialised in the order of declaration and this one
  // is built from the log.
  sim::SimLocale locale_{log_};  // code page 1252
};

TEST_F(XmlTextTest, ValuesAsElementText) {
  struct Row {
    const char* name;
    std::string ansi;
    std::string expected;
  };
  // Bytes 80 to 9F show that the code page is used: 80 is the euro sign, U+20AC, hence 8364. A
  // forbidden control or an unassigned byte becomes U+FFFD, 65533, but a tab is legal in XML and
  // stays.
  const std::vector<Row> rows = {
      {"plain ASCII as it is", "C:\\Program Files\\Kestavo\\", "C:\\Program Files\\Kestavo\\"},
      {"code page 1252 letters", "C:\\Users\\J\xFCrgen Z\xFCrich", "C:\\Users\\J&#252;rgen Z&#252;rich"},
      {"1252's own upper half", "\x80 \x9C \x9F", "&#8364; &#339; &#376;"},
      {"markup characters", "Tom & Jerry's <\"x\">", "Tom &amp; Jerry&apos;s &lt;&quot;x&quot;&gt;"},
      {"controls XML forbids", std::string("a\x01" "b\0c\td", 7), "a&#65533;b&#65533;c\td"},
      {"unassigned 1252 byte", "\x81", "&#65533;"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(XmlText(row.ansi, locale_), row.expected) << "row: " << row.name;
  }
}

TEST_F(XmlTextTest, TemplatesAsEditorsSaveThem) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::string decl8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The bytes decide, not the declaration: a single sequence that is not valid UTF-8 makes the
  // text ANSI. ED A0 80 therefore gives three characters, 237, 160 and 8364. A UTF-16 declaration
  // is rewritten because the output has one byte per character, and its quote style is kept.
  const std::vector<Row> rows = {
      {"ASCII as it is", "<a>[TITLE] &amp;</a>\r\n", "<a>[TITLE] &amp;</a>\r\n"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF<a>[GPSKML]</a>", "<a>[GPSKML]</a>"},
      {"UTF-8 without mark", "<a>Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x9A\x97</a>",
       "<a>Z&#252;rich &#8364; &#128663;</a>"},
      {"ANSI under a UTF-8 declaration", decl8 + "<a>Z\xFCrich</a>", decl8 + "<a>Z&#252;rich</a>"},
      {"overlong UTF-8 is no UTF-8", "<a>\xC0\xAF</a>", "<a>&#192;&#175;</a>"},
      {"UTF-8 surrogate is no UTF-8", "\xED\xA0\x80", "&#237;&#160;&#8364;"},
      {"mark before ANSI bytes", "\xEF\xBB\xBF<a>\xFC</a>", "<a>&#252;</a>"},
      {"UTF-16 little endian", Utf16("<a>[GPSLAT]</a>", false), "<a>[GPSLAT]</a>"},
      {"UTF-16 big endian", Utf16("<a>[gpslat]</a>", true), "<a>[gpslat]</a>"},
      {"UTF-16 beyond ASCII and a pair", std::string("\xFF\xFE\xFC\x00\x3D\xD8\x97\xDE", 8),
       "&#252;&#128663;"},
      {"UTF-16 lone surrogate and odd byte", std::string("\xFF\xFE\x00\xD8\x41\x00\x42", 7),
       "&#65533;A&#65533;"},
      {"UTF-16 declaration says UTF-8 now",
       Utf16("<?xml version=\"1.0\" encoding='utf-16'?>\r\n<kml/>", false),
       "<?xml version=\"1.0\" encoding='UTF-8'?>\r\n<kml/>"},
      {"other declarations kept", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>&#233;</a>"},
      {"an encoding word outside the declaration", "<a>encoding=\"UTF-16\"</a>",
       "<a>encoding=\"UTF-16\"</a>"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    const std::string decoded = DecodeTemplate(row.bytes, locale_);
    EXPECT_EQ(decoded, row.expected) << "row: " << row.name;
    // ASCII bytes read the same in UTF-8 and in windows-1252, so either declaration fits the
    // result. The first byte outside ASCII ends the test, leaving later rows unchecked.
    for (const char c : decoded) {
      ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "row: " << row.name;
    }
  }
}

}  // namespace
}  // namespace kestavo::kml
