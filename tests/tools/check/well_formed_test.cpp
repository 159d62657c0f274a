/*
 * Runs CheckWellFormed over a table of small XML texts, one test for each row. A row gives the
 * line of the first problem, or 0 for a well-formed text, and how the reason begins. The fixture
 * adds nothing to the row.
 */
#include "check/well_formed.h"

#include <gtest/gtest.h>

#include <string>

namespace kestavo::check {
namespace {

struct FormCase {
  const char* name;
  const char* text;
  int line;            // 0: well-formed
  const char* reason;  // the start of the reason
};

constexpr FormCase kCases[] = {
    {"PlacesFile",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
     "\r\n<Document>\r\n<name>My Places</name>\r\n<open>1</open>\r\n</Document>\r\n</kml>\r\n",
     0, ""},
    {"CommentsCdataAndEntities",
     "<!-- before --><a x='1' y=\"&amp;&#38;&#x26;\"><![CDATA[<not a tag> & ]]>&lt;&gt;&quot;"
     "&apos;<b/><?pi x?></a><!-- after -->",
     0, ""},
    {"DocumentTypeWithItsEntity",
     "<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>", 0, ""},
    {"EndTagOfAnother", "<a>\n<b>\n</c>\n</a>", 3, "</c> where </b> belongs"},
    {"RootNotClosed", "<kml>\n<Document>\n</Document>\n", 4, "<kml> is not closed"},
    {"TextOutsideTheRoot", "<a/>\nx", 2, "text outside the root element"},
    {"TwoRoots", "<a/>\n<b/>", 2, "a second root element"},
    {"ValueWithoutQuotes", "<a x=1/>", 1, "the value of x is not in quotes"},
    {"AttributeTwice", "<a x='1' x='2'/>", 1, "the attribute x twice in <a>"},
    {"UnknownEntity", "<a>&nbsp;</a>", 1, "the unknown entity &nbsp;"},
    {"BareAmpersand", "<a>fish & chips</a>", 1, "a \"&\" that starts no reference"},
    {"BadCharacterReference", "<a>&#x;</a>", 1, "a character reference"},
    {"CommentNotClosed", "<a>\n<!-- open\n</a>", 2, "a comment that is not closed"},
    {"LessThanInAValue", "<a x='<'/>", 1, "a \"<\" in the value of x"},
    {"EndTagAlone", "</a>", 1, "</a> closes nothing"},
    {"CutShort", "<a><b", 1, "<b is not closed"},
    {"Empty", "", 1, "no root element"},
    {"OnlyADeclaration", "<?xml version=\"1.0\"?>\r\n", 2, "no root element"},
};

class WellFormedTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(WellFormedTest, FindsTheFirstProblemAndItsLine) {
  const FormCase& c = GetParam();
  const XmlProblem problem = CheckWellFormed(c.text);
  EXPECT_EQ(problem.line, c.line) << problem.reason;
  // rfind from position 0 can match only at the start, so this tests a prefix. An empty prefix
  // matches any reason, hence the exact comparison below.
  EXPECT_EQ(problem.reason.rfind(c.reason, 0), 0u) << problem.reason;
  if (c.line == 0) {
    EXPECT_EQ(problem.reason, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, WellFormedTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormCase>& row) {
                           // GoogleTest needs these names to be unique and free of blanks and
                           // punctuation.
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace kestavo::check
