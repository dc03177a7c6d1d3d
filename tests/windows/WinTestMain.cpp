// The Windows test program, run under Wine by the test command:
//   kelvo_win_tests [gtest options] <KELVO.aaxplugin> <resources folder> <reference render>
#include <cstdio>

#include <gtest/gtest.h>

#include "WinTestPaths.h"

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  if (argc != 4)
  {
    std::fprintf(stderr, "usage: %s [gtest options] <KELVO.aaxplugin> <resources folder> <reference render>\n", argv[0]);
    return 2;
  }
  wintest::TestPaths() = wintest::Paths{argv[1], argv[2], argv[3]};
  return RUN_ALL_TESTS();
}
