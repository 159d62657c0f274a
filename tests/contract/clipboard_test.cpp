// The clipboard's text round trip, and another program holding it open.
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

class ClipboardContract : public ContractTest {
 protected:
  Clipboard& clip() { return platform().clipboard; }
};

TEST_P(ClipboardContract, TextRoundTripWithAnotherProgram) {
  ASSERT_TRUE(clip().open());
  EXPECT_TRUE(clip().empty());
  auto block = clip().make_text_block("<kml>Kestavo 1</kml>");
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(clip().set_text(std::move(block)));
  EXPECT_EQ(clip().get_text(), "<kml>Kestavo 1</kml>") << "read back while open";
  EXPECT_TRUE(clip().close());
  EXPECT_EQ(desktop().clipboard_text(), "<kml>Kestavo 1</kml>");

  desktop().put_clipboard_text("from elsewhere");
  ASSERT_TRUE(clip().open());
  EXPECT_EQ(clip().get_text(), "from elsewhere");
  EXPECT_TRUE(clip().empty());
  EXPECT_EQ(clip().get_text(), std::nullopt) << "emptied";
  EXPECT_TRUE(clip().close());
  EXPECT_EQ(desktop().clipboard_text(), std::nullopt);
}

TEST_P(ClipboardContract, HeldOpenElsewhereRefusesOpen) {
  desktop().hold_clipboard(true);
  EXPECT_FALSE(clip().open());
  desktop().hold_clipboard(false);
  ASSERT_TRUE(clip().open());
  EXPECT_TRUE(clip().open()) << "open again by the same thread";
  EXPECT_TRUE(clip().close());
  EXPECT_FALSE(clip().close()) << "not open any more";
}

KESTAVO_CONTRACT_SUITE(ClipboardContract);

}  // namespace
}  // namespace kestavo::contract
