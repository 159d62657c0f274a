// Shared pieces of the COM tests.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace kestavo::com::testing {

// Each test runs in a single-threaded apartment of its own, as the front end's
// user-interface thread is.
class ApartmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

}  // namespace kestavo::com::testing
