// The Windows VST3 bundle, KELVO.vst3, loaded under Wine by the project's own host (host/, built for Windows) as a
// Windows host loads it, and held to what the Linux build gives through the same host: the module's records, the
// parameters and programs, renders of the demo signal, a state saved on Linux; and the host's bypass.
//   kelvo_win_vst3_tests [gtest options] --bundle=<KELVO.vst3> --reference=<folder> --resources=<folder>
//                        --state-out=<file>
#include <algorithm>
#include <cmath>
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
#include "Vst3Scenario.h"

using namespace Steinberg;
using namespace vst3scenario;

namespace {
struct Arguments
{
  std::string bundle;    // the Windows bundle folder
  std::string reference; // the folder Vst3Reference wrote from the Linux bundle
  std::string resources; // the plug-in's resources folder (img/, fonts/)
  std::string stateOut;  // where the state saved here goes, for the Linux build to load back
};

Arguments& Args()
{
  static Arguments args;
  return args;
}

// The Windows build runs the same single-precision (and, for the 64-bit render, double-precision) code as the Linux
// build; only the last bits of the maths libraries' functions could differ. Measured: the two builds agree to the bit
// (largest difference 0 in both renders). The bound, about -120 dB below the renders' peaks, leaves room for a maths
// library that rounds differently and nothing more.
constexpr double kRenderTolerance = 1e-6;

std::unique_ptr<Vst3Module> LoadBundle()
{
  std::string error;
  auto module = Vst3Module::Load(Args().bundle, error);
  EXPECT_TRUE(module) << error;
  return module;
}

std::unique_ptr<Vst3Plugin> MakeInstance(Vst3Module& module)
{
  std::string error;
  auto plug = Vst3Plugin::Create(module, module.FindClass(kVstAudioEffectClass), error, "kelvo-win-tests");
  EXPECT_TRUE(plug) << error;
  return plug;
}

std::string Reference(const char* file) { return Args().reference + "/" + file; }

/** Compares descriptions line by line; numbers within 1e-12 relative. */
void ExpectSameDescription(const std::vector<std::string>& fromLinux, const std::vector<std::string>& windows)
{
  ASSERT_FALSE(fromLinux.empty());
  EXPECT_EQ(fromLinux.size(), windows.size());
  for (size_t i = 0; i < std::min(fromLinux.size(), windows.size()); ++i)
    EXPECT_TRUE(SameFact(fromLinux[i], windows[i], 1e-12))
      << "Linux:   " << fromLinux[i] << "\nWindows: " << windows[i];
}

typedef bool (*ExitProc)();
typedef bool (*EntryProc)();
} // namespace

TEST(KELVOVst3Win, LoadsFromItsBundleWithTheWindowsEntryPoints)
{
  const std::string library = Vst3Module::LibraryPathInBundle(Args().bundle);
  EXPECT_EQ(Args().bundle + "\\Contents\\x86_64-win\\KELVO.vst3", library);
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  EXPECT_EQ(library, module->LibraryPath());
  for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll"})
    EXPECT_TRUE(module->Symbol(name)) << name;
  for (const char* name : {"ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "InitModule", "DllMain"})
    EXPECT_FALSE(module->Symbol(name)) << name;

  // Entry and exit are counted; the module object holds the host's entry.
  auto initDll = reinterpret_cast<EntryProc>(module->Symbol("InitDll"));
  auto exitDll = reinterpret_cast<ExitProc>(module->Symbol("ExitDll"));
  EXPECT_TRUE(initDll());
  EXPECT_TRUE(exitDll());
  EXPECT_TRUE(exitDll()) << "the host's own entry";
  EXPECT_FALSE(exitDll()) << "more exits than entries";
  EXPECT_TRUE(initDll()) << "entered again, for the module object's exit";
}

// Hosts store and compare the class identifier: the bytes in the COM layout that Windows hosts read, the same four
// words and the same string as on Linux.
TEST(KELVOVst3Win, ClassIdentifierIsTheOneOfTheLinuxBuild)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  ASSERT_EQ(1u, module->Classes().size());
  const auto& c = module->Classes().front();
  const uint8 comBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'C', 'r', 'v', 'n', 'K', 'l', 'V', 'o'};
  EXPECT_EQ(0, std::memcmp(comBytes, c.info.cid, 16));
  EXPECT_EQ(0, std::memcmp(comBytes, c.infoW.cid, 16));
  EXPECT_EQ("F2AEE70D00DE4F4E4372766E4B6C566F", UidString(c.info.cid));
  std::vector<std::string> fromLinux;
  ASSERT_TRUE(ReadLines(Reference(kDescriptionFile), fromLinux));
  ASSERT_GT(fromLinux.size(), 1u);
  const std::string classLine = fromLinux[1];
  EXPECT_EQ(0u, classLine.find("class | F2AEE70D00DE4F4E4372766E4B6C566F | ")) << classLine;
}

TEST(KELVOVst3Win, DescribesItselfAsTheLinuxBuildDoes)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  std::vector<std::string> fromLinux;
  ASSERT_TRUE(ReadLines(Reference(kDescriptionFile), fromLinux)) << Reference(kDescriptionFile);
  ExpectSameDescription(fromLinux, Describe(*module, *plug, false));
}

// Each render of the Linux reference, made again here from the same input; the state render starts from the state
// saved on Linux, and the restored instance reads and saves that state as the Linux one does.
TEST(KELVOVst3Win, RendersAndRestoresLikeTheLinuxBuild)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  std::vector<uint8_t> linuxState;
  ASSERT_TRUE(ReadBytes(Reference(kStateFile), linuxState));
  ASSERT_FALSE(linuxState.empty());

  for (const RenderSpec& spec : Renders())
  {
    SCOPED_TRACE(spec.name);
    Channels input, reference;
    ASSERT_TRUE(ReadRender(RenderFile(Args().reference, spec), input, reference));
    ASSERT_EQ(static_cast<size_t>(spec.nInputs), input.size());
    auto plug = MakeInstance(*module);
    ASSERT_TRUE(plug);
    std::string error;
    const Channels out = Render(*plug, spec, input, spec.fromState ? &linuxState : nullptr, error);
    ASSERT_EQ(2u, out.size()) << error;

    double largest = 0., peak = 0.;
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < out[c].size(); ++i)
      {
        ASSERT_TRUE(std::isfinite(out[c][i])) << "channel " << c << " frame " << i;
        largest = std::max(largest, std::fabs(static_cast<double>(out[c][i]) - reference[c][i]));
        peak = std::max(peak, std::fabs(static_cast<double>(reference[c][i])));
      }
    std::printf("%s: largest difference from the Linux render %.3g (peak %.3g, %zu frames)\n", spec.name, largest, peak,
                out[0].size());
    RecordProperty(std::string("largest_difference_") + spec.name, std::to_string(largest));
    EXPECT_GT(peak, 0.1) << "the render is not silence";
    EXPECT_LE(largest, kRenderTolerance);

    if (spec.fromState)
    {
      std::vector<std::string> fromLinux;
      ASSERT_TRUE(ReadLines(Reference(kStateDescriptionFile), fromLinux));
      ExpectSameDescription(fromLinux, Describe(*module, *plug, true));
      bool saved = false;
      const std::vector<uint8_t> state = plug->GetState(&saved);
      ASSERT_TRUE(saved);
      EXPECT_EQ(linuxState, state) << "the state a Windows host saves is the one the Linux build saved";
      ASSERT_TRUE(WriteBytes(Args().stateOut, state)) << Args().stateOut;
    }
  }
}

// With the host's bypass engaged, the output is the input delayed by exactly the latency the plug-in reports.
TEST(KELVOVst3Win, HostBypassIsTheInputDelayedByTheReportedLatency)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  const Vst3Plugin::Param* bypass = plug->FindFlagged(Vst::ParameterInfo::kIsBypass);
  ASSERT_TRUE(bypass);
  ASSERT_TRUE(plug->SetBusArrangement(2, 2));
  ASSERT_TRUE(plug->Setup(48000., 512, false));
  ASSERT_TRUE(plug->Start());
  const size_t latency = plug->Latency();
  EXPECT_EQ(1024u, latency) << "two internal blocks of 512 at 48 kHz, as on Linux";

  const size_t n = 8 * 512;
  std::vector<std::vector<float>> in(2, std::vector<float>(n)), out(2, std::vector<float>(n));
  uint32_t seed = 20u;
  for (auto& channel : in)
    for (float& x : channel)
    {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<float>(seed >> 8) / 16777216.f - 0.5f;
    }
  ParameterChanges changes;
  changes.Add(bypass->info.id, 0, 1.);
  for (size_t start = 0; start < n; start += 512)
  {
    float* ins[2] = {in[0].data() + start, in[1].data() + start};
    float* outs[2] = {out[0].data() + start, out[1].data() + start};
    ASSERT_TRUE(plug->Process(ins, 2, outs, 2, 512, start == 0 ? &changes : nullptr));
  }
  plug->Stop();
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(i >= latency ? in[c][i - latency] : 0.f, out[c][i]) << "channel " << c << " frame " << i;
}

// The editor's images (double resolution) and font are resources of the library, as in the AAX library.
TEST(KELVOVst3Win, CarriesTheImagesAndTheFont)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  HMODULE library = GetModuleHandleW(L"KELVO.vst3");
  ASSERT_NE(nullptr, library);
  const char* const images[] = {"Background@2x.png", "BypassBtn@2x.png", "Knob@2x.png",
                                "RevKnob@2x.png",    "SmallBtn@2x.png",  "TrimKnob@2x.png"};
  std::vector<std::pair<std::string, std::string>> carried;
  for (const char* image : images)
    carried.emplace_back(image, "img/");
  carried.emplace_back("Poppins-Medium.ttf", "fonts/");
  for (const auto& [name, folder] : carried)
  {
    std::ifstream file(Args().resources + "/" + folder + name, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    const std::string type = name.substr(name.size() - 3);
    const iplug::WinResourceLookup lookup = iplug::LocateWinResource(name.c_str(), type.c_str(), library);
    ASSERT_EQ(iplug::EWinResourceLocation::kModule, lookup.location) << name;
    ASSERT_EQ(static_cast<int>(bytes.size()), lookup.size) << name;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), static_cast<const unsigned char*>(lookup.data))) << name;
  }
}

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  Arguments& args = Args();
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    bool known = false;
    for (auto [option, value] : {std::pair<const char*, std::string*>{"--bundle=", &args.bundle},
                                 {"--reference=", &args.reference},
                                 {"--resources=", &args.resources},
                                 {"--state-out=", &args.stateOut}})
    {
      if (arg.compare(0, std::strlen(option), option) == 0)
      {
        *value = arg.substr(std::strlen(option));
        known = true;
      }
    }
    if (!known)
    {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // A Windows host names the bundle with backslashes.
  std::replace(args.bundle.begin(), args.bundle.end(), '/', '\\');
  if (args.bundle.empty() || args.reference.empty() || args.resources.empty() || args.stateOut.empty())
  {
    std::fprintf(stderr,
                 "usage: %s [gtest options] --bundle=<KELVO.vst3> --reference=<folder> --resources=<folder> "
                 "--state-out=<file>\n",
                 argv[0]);
    return 2;
  }
  // A state left by an earlier run must not stand in for this run's.
  std::remove(args.stateOut.c_str());
  return RUN_ALL_TESTS();
}
