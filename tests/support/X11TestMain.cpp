// The main of test programs that need an X server: each program starts a private Xvfb of its own.
#include <gtest/gtest.h>

#include "X11TestSupport.h"

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new kelvo_test::XvfbEnvironment());
  return RUN_ALL_TESTS();
}
