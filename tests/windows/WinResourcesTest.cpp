// Resource lookup on Windows, against the test program's own resources (LookupFixture.rc).
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "IPlugWinResources.h"
#include "WinTestPaths.h"

using iplug::EWinResourceLocation;
using iplug::LocateWinResource;

namespace {
// The handle of the running executable itself, so every lookup below searches the test program's
// own resources.
void* OwnModule() { return GetModuleHandleA(nullptr); }

// One row of the table below. Found rows must come from the module, and their content is measured
// with strlen over bytes, so a row's bytes may hold no zero byte.
struct LookupCase
{
  const char* label;
  const char* fileName;
  const char* type;
  bool found;
  const char* bytes; // the resource's content when found
};

// gtest prints a failing parameter through this, showing only the label instead of the struct's
// raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.label; }

class WinResourceLookup : public testing::TestWithParam<LookupCase>
{};
} // namespace

// A found row must come from the module with its size equal to strlen(bytes) and the same content.
// The name stored in result must then load the same resource again. A row not found must report
// kNotFound with null data.
TEST_P(WinResourceLookup, FindsQuotedNamesIgnoringCase)
{
  const LookupCase& c = GetParam();
  const iplug::WinResourceLookup lookup = LocateWinResource(c.fileName, c.type, OwnModule());
  if (!c.found)
  {
    EXPECT_EQ(lookup.location, EWinResourceLocation::kNotFound);
    EXPECT_EQ(lookup.data, nullptr);
    return;
  }
  ASSERT_EQ(lookup.location, EWinResourceLocation::kModule);
  const size_t size = std::strlen(c.bytes);
  ASSERT_EQ(lookup.size, static_cast<int>(size));
  EXPECT_EQ(std::memcmp(lookup.data, c.bytes, size), 0);
  // The stored name, quotes included, is what LoadWinResource takes.
  int size2 = 0;
  // The same pointer is expected, so both calls must reach the one resource data of the module,
  // with the same size.
  EXPECT_EQ(iplug::LoadWinResource(lookup.result.Get(), c.type, size2, OwnModule()), lookup.data);
  EXPECT_EQ(size2, lookup.size);
}

// The name generator uses each label as the test name, so labels must stay unique and be valid
// gtest names.
INSTANTIATE_TEST_SUITE_P(
  Cases, WinResourceLookup,
  testing::Values(LookupCase{"UpperCase", "EIGHT.PNG", "png", true, "12345678"},
                  LookupCase{"LowerCase", "eight.png", "png", true, "12345678"},
                  LookupCase{"MixedCaseNameAndType", "Eight.pNg", "PNG", true, "12345678"},
                  LookupCase{"FontType", "font.ttf", "ttf", true, "font-bytes"},
                  LookupCase{"WrongType", "font.ttf", "png", false, nullptr},
                  LookupCase{"UnknownType", "eight.png", "jpg", false, nullptr},
                  LookupCase{"PrefixOfAName", "EIGHT.PN", "png", false, nullptr},
                  LookupCase{"NameExtended", "EIGHT.PNGX", "png", false, nullptr},
                  LookupCase{"NameWithoutFirstLetter", "IGHT.PNG", "png", false, nullptr},
                  // Fewer than 8 bytes cannot be used.
                  LookupCase{"TooShort", "seven.png", "png", false, nullptr},
                  // The quotes are part of the stored name: a name stored without them is cut by a character
                  // at each end, so its full file name does not find it.
                  LookupCase{"StoredWithoutQuotes", "NOQUOTES.PNG", "png", false, nullptr},
                  LookupCase{"Missing", "Missing.png", "png", false, nullptr},
                  LookupCase{"EmptyName", "", "png", false, nullptr}),
  [](const testing::TestParamInfo<LookupCase>& testInfo) { return std::string(testInfo.param.label); });

TEST(WinResourceLookupEdges, StoredNameKeepsItsQuotes)
{
  WDL_String name;
  // The query is lower case, yet the name written back is the stored one: upper case, with its
  // quotes.
  ASSERT_TRUE(iplug::FindWinResource("eight.png", "png", OwnModule(), name));
  EXPECT_STREQ(name.Get(), "\"EIGHT.PNG\"");
}

TEST(WinResourceLookupEdges, NoModuleOrNoNameFindsNothing)
{
  WDL_String name;
  EXPECT_FALSE(iplug::FindWinResource("eight.png", "png", nullptr, name));
  EXPECT_FALSE(iplug::FindWinResource(nullptr, "png", OwnModule(), name));
  EXPECT_FALSE(iplug::FindWinResource("eight.png", nullptr, OwnModule(), name));
  // Size starts at -1 so the check shows that the failing call writes 0 instead of leaving the
  // value alone.
  int size = -1;
  EXPECT_EQ(iplug::LoadWinResource("\"EIGHT.PNG\"", "png", size, nullptr), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(LocateWinResource(nullptr, "png", OwnModule()).location, EWinResourceLocation::kNotFound);
}

TEST(WinResourceLookupEdges, FallsBackToAnExistingFilePath)
{
  // No resource has this name, so the lookup falls back to the file. It gives kFile with the path
  // itself in result and no data.
  const std::string file = wintest::TestPaths().resources + "/img/Knob.png";
  const iplug::WinResourceLookup lookup = LocateWinResource(file.c_str(), "png", OwnModule());
  EXPECT_EQ(lookup.location, EWinResourceLocation::kFile);
  EXPECT_STREQ(lookup.result.Get(), file.c_str());
  EXPECT_EQ(lookup.data, nullptr);

  // A folder is not a file.
  const std::string folder = wintest::TestPaths().resources + "/img";
  EXPECT_EQ(LocateWinResource(folder.c_str(), "png", OwnModule()).location, EWinResourceLocation::kNotFound);
}

TEST(WinResourceLookupEdges, ModuleResourceWinsOverAFileOfTheSameName)
{
  // The working folder holds a file named like a resource: the resource is taken.
  const char* fileName = "eight.png";
  // The file is made in the current working folder, where the bare name "eight.png" would be found
  // as a path.
  FILE* f = std::fopen(fileName, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a file, not the resource", f);
  std::fclose(f);
  const iplug::WinResourceLookup lookup = LocateWinResource(fileName, "png", OwnModule());
  // The file is removed before any check, so a failing expectation leaves no file behind.
  std::remove(fileName);
  EXPECT_EQ(lookup.location, EWinResourceLocation::kModule);
  // 8 is the resource's "12345678", not the 24 characters written to the file.
  EXPECT_EQ(lookup.size, 8);
}
