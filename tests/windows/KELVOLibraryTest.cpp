// The Windows library, KELVO.aaxplugin, loaded as a host loads it: its seven entry points and the effect it declares
// through them to a recording host, instances made by its procedures, its version record, its images and font as
// resources, and its audio against the Linux build's render of the same input.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "IPlugWinResources.h"
#include "KELVODeclaration.h"
#include "RenderScenario.h"
#include "WinTestPaths.h"

using iplug::EWinResourceLocation;

namespace {
std::vector<unsigned char> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename F>
F Export(HMODULE module, const char* name)
{
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const char* const kEntryPoints[] = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                    "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                    "ACFGetSDKVersion"};

using UnknownProc = ACFRESULT (*)(IACFUnknown*);

// The library stays loaded for the whole suite, as in a host; each test registers it with a host of its own.
class KELVOLibrary : public testing::Test
{
protected:
  static void SetUpTestSuite() { sModule = LoadLibraryA(wintest::WindowsPath(wintest::TestPaths().library).c_str()); }

  static void TearDownTestSuite()
  {
    if (sModule)
      FreeLibrary(sModule);
    sModule = nullptr;
  }

  void SetUp() override
  {
    ASSERT_NE(sModule, nullptr) << "LoadLibrary failed for " << wintest::TestPaths().library << ", error "
                                << GetLastError();
    registerPlugin = Export<aaxsim::SimHost::RegisterPluginProc>(sModule, "ACFRegisterPlugin");
    startup = Export<UnknownProc>(sModule, "ACFStartup");
    shutdown = Export<UnknownProc>(sModule, "ACFShutdown");
    canUnload = Export<UnknownProc>(sModule, "ACFCanUnloadNow");
    ASSERT_TRUE(registerPlugin && startup && shutdown && canUnload);
    ASSERT_EQ(startup(host.Unknown()), AAX_SUCCESS);
    ASSERT_EQ(host.Register(registerPlugin), AAX_SUCCESS) << host.Log().Dump();
    effect = host.Effect("com.Corvane.aax.KELVO");
    ASSERT_NE(effect, nullptr);
  }

  void TearDown() override
  {
    if (shutdown)
    {
      EXPECT_EQ(shutdown(host.Unknown()), AAX_SUCCESS);
    }
  }

  static HMODULE sModule;
  aaxsim::SimHost host;
  aaxsim::SimHost::RegisterPluginProc registerPlugin = nullptr;
  UnknownProc startup = nullptr;
  UnknownProc shutdown = nullptr;
  UnknownProc canUnload = nullptr;
  const aaxsim::SimEffectDescriptor* effect = nullptr;
};

HMODULE KELVOLibrary::sModule = nullptr;

// The images the library carries, with the sizes the editor derives from them at scale 2.
struct CarriedImage
{
  const char* fileName; // as the editor's loader asks for the scale-2 variant
  int pixelW, pixelH;
  int pointW, pointH; // half the pixel size, truncated
};

const CarriedImage kImages[] = {
  {"Background@2x.png", 900, 620, 450, 310}, {"BypassBtn@2x.png", 59, 118, 29, 59},
  {"Knob@2x.png", 132, 13200, 66, 6600},     {"RevKnob@2x.png", 132, 13200, 66, 6600},
  {"SmallBtn@2x.png", 34, 68, 17, 34},       {"TrimKnob@2x.png", 132, 13332, 66, 6666},
};

uint32_t BigEndian32(const unsigned char* p)
{
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

std::string Lower(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Upper(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Alternating case: "bAcKgRoUnD@2x.pNg".
std::string Mixed(std::string s)
{
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(i % 2 ? std::toupper(static_cast<unsigned char>(s[i]))
                                   : std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}
} // namespace

TEST_F(KELVOLibrary, ExportsTheSevenEntryPointsAndDeclaresTheEffect)
{
  for (const char* name : kEntryPoints)
    EXPECT_NE(GetProcAddress(sModule, name), nullptr) << name;
  acfUInt64 sdkVersion = 0;
  const auto version = Export<ACFRESULT (*)(acfUInt64*)>(sModule, "ACFGetSDKVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(&sdkVersion), AAX_SUCCESS);
  EXPECT_EQ(sdkVersion, AAX_SDK_VERSION);
  // The same declaration as the AAX tests of the Linux build hold the effect to.
  aaxsim::ExpectKELVOIdentity(host);
  aaxsim::ExpectKELVOComponents(host);
}

TEST_F(KELVOLibrary, ProceduresMakeIndependentInstancesAndEditorObjects)
{
  EXPECT_EQ(canUnload(host.Unknown()), ACF_OK);
  {
    aaxsim::SimInstance first(*effect, 1);
    aaxsim::SimInstance second(*effect, 1);
    ASSERT_EQ(first.Initialize(48000.f), AAX_SUCCESS);
    ASSERT_EQ(second.Initialize(96000.f), AAX_SUCCESS);
    EXPECT_NE(first.Effect(), second.Effect());
    // Two internal blocks: of 512 samples at 48 kHz, of 1024 at 96 kHz.
    EXPECT_EQ(first.LatencyReports(), std::vector<int32_t>{1024});
    EXPECT_EQ(second.LatencyReports(), std::vector<int32_t>{2048});
    // A change to one instance leaves the other alone.
    ASSERT_EQ(first.UpdateParameter("2", 0.8), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(first.ParameterValue("2"), 0.8);
    EXPECT_DOUBLE_EQ(second.ParameterValue("2"), 0.3);

    aaxsim::SimEditor editor(effect->CreateEffectGUI(), first);
    EXPECT_EQ(editor.Connect(), AAX_SUCCESS);
    EXPECT_EQ(canUnload(host.Unknown()), ACF_FALSE);
  }
  EXPECT_EQ(canUnload(host.Unknown()), ACF_OK);
}

TEST_F(KELVOLibrary, VersionRecordGives001)
{
  const std::string path = wintest::WindowsPath(wintest::TestPaths().library);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  for (const char* key : {"FileVersion", "ProductVersion"})
  {
    char* text = nullptr;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
    ASSERT_TRUE(VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << key;
    EXPECT_STREQ(text, "0.0.1") << key;
  }
}

TEST_F(KELVOLibrary, FindsEveryImageAndTheFontUnderAnyCase)
{
  struct Carried
  {
    std::string fileName, type, diskPath;
  };
  std::vector<Carried> carried;
  for (const CarriedImage& image : kImages)
    carried.push_back({image.fileName, "png", wintest::TestPaths().resources + "/img/" + image.fileName});
  carried.push_back({"Poppins-Medium.ttf", "ttf", wintest::TestPaths().resources + "/fonts/Poppins-Medium.ttf"});

  for (const Carried& c : carried)
  {
    const std::vector<unsigned char> file = ReadFile(c.diskPath);
    ASSERT_FALSE(file.empty()) << c.diskPath;
    for (const std::string& name : {c.fileName, Lower(c.fileName), Upper(c.fileName), Mixed(c.fileName)})
    {
      const iplug::WinResourceLookup lookup = iplug::LocateWinResource(name.c_str(), c.type.c_str(), sModule);
      ASSERT_EQ(lookup.location, EWinResourceLocation::kModule) << name;
      EXPECT_STREQ(lookup.result.Get(), ("\"" + Upper(c.fileName) + "\"").c_str());
      // The bytes in place are the file's bytes.
      ASSERT_EQ(lookup.size, static_cast<int>(file.size())) << name;
      EXPECT_TRUE(std::equal(file.begin(), file.end(), static_cast<const unsigned char*>(lookup.data))) << name;
    }
  }
}

TEST_F(KELVOLibrary, CarriesOnlyTheDoubleResolutionImages)
{
  // The working folder holds none of these files, so nothing is found for them.
  for (const char* name : {"Background.png", "Knob.png", "TrimKnob@3x.png", "Missing@2x.png"})
    EXPECT_EQ(iplug::LocateWinResource(name, "png", sModule).location, EWinResourceLocation::kNotFound) << name;
  // Each type is looked for among its own resources.
  EXPECT_EQ(iplug::LocateWinResource("Poppins-Medium.ttf", "png", sModule).location, EWinResourceLocation::kNotFound);
  EXPECT_EQ(iplug::LocateWinResource("Knob@2x.png", "ttf", sModule).location, EWinResourceLocation::kNotFound);
}

TEST_F(KELVOLibrary, ImagesMeasureHalfTheirPixelSizeInPoints)
{
  for (const CarriedImage& image : kImages)
  {
    const iplug::WinResourceLookup lookup = iplug::LocateWinResource(image.fileName, "png", sModule);
    ASSERT_EQ(lookup.location, EWinResourceLocation::kModule) << image.fileName;
    ASSERT_GE(lookup.size, 24) << image.fileName; // signature, IHDR length and type, width, height
    const auto* bytes = static_cast<const unsigned char*>(lookup.data);
    ASSERT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0) << image.fileName;
    ASSERT_EQ(std::memcmp(bytes + 12, "IHDR", 4), 0) << image.fileName;
    const int w = static_cast<int>(BigEndian32(bytes + 16));
    const int h = static_cast<int>(BigEndian32(bytes + 20));
    EXPECT_EQ(w, image.pixelW) << image.fileName;
    EXPECT_EQ(h, image.pixelH) << image.fileName;
    EXPECT_EQ(w / 2, image.pointW) << image.fileName;
    EXPECT_EQ(h / 2, image.pointH) << image.fileName;
  }
}

TEST_F(KELVOLibrary, ProcessesAudioLikeTheLinuxBuild)
{
  std::vector<scenario::Part> parts = scenario::Parts();
  std::vector<scenario::Channels> reference;
  ASSERT_TRUE(scenario::ReadReference(wintest::TestPaths().audioReference, parts, reference))
    << wintest::TestPaths().audioReference;

  double largestDifference = 0.0;
  double peak = 0.0;
  for (size_t p = 0; p < parts.size(); ++p)
  {
    const scenario::Channels out = scenario::Render(*effect, parts[p]);
    ASSERT_EQ(out.size(), 2u) << "part " << p << ": the instance did not initialise";
    for (size_t c = 0; c < out.size(); ++c)
      for (size_t i = 0; i < out[c].size(); ++i)
      {
        ASSERT_TRUE(std::isfinite(out[c][i])) << "part " << p << " channel " << c << " frame " << i;
        largestDifference = std::max(largestDifference, std::fabs(static_cast<double>(out[c][i]) - reference[p][c][i]));
        peak = std::max(peak, std::fabs(static_cast<double>(reference[p][c][i])));
      }
  }
  RecordProperty("largest_difference", std::to_string(largestDifference));
  std::printf("largest difference from the Linux render: %.3g (peak %.3g)\n", largestDifference, peak);
  ASSERT_GT(peak, 0.1); // the render is not silence
  // Both builds run the same single-precision code; only the maths library's last bits may differ.
  EXPECT_LE(largestDifference, 1e-5);
}
