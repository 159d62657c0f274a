// Starting programs.
#include "platform/failure.h"
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

// Starts programs from command lines and turns the outcome into a number the test can compare.
class ProcessesContract : public ContractTest {
 protected:
  // Returns 0 when nothing was raised. Only Failure is caught, so any other exception still fails
  // the test.
  int raised_by_start(const std::string& command_line) {
    try {
      platform().processes.start(command_line, kSwHide);
    } catch (const Failure& failure) {
      return failure.number();
    }
    return 0;
  }
};

TEST_P(ProcessesContract, StartsWhatExistsAndRaisesForWhatDoesNot) {
  EXPECT_EQ(raised_by_start(desktop().existing_program()), 0);
  const std::string missing = desktop().folder() + "\\no such program.exe";
  // The quotes keep the spaces inside the program's name and leave /x as its argument.
  EXPECT_EQ(raised_by_start("\"" + missing + "\" /x"), kErrFileNotFound);
  EXPECT_EQ(raised_by_start(desktop().folder() + "\\missing.exe"), kErrFileNotFound);
  EXPECT_EQ(raised_by_start(""), kErrInvalidCall);
}

KESTAVO_CONTRACT_SUITE(ProcessesContract);

}  // namespace
}  // namespace kestavo::contract
