// The AAX build of KELVO run by the simulated host: instance creation, initialisation, host updates, the audio
// callback (longer blocks, host bypass), the chunk table, allocation-free processing and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "AAXPluginDriver.h"
#include "AAXSimHost.h"
#include "AAX_Init.h"
#include "AllocationCounter.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IPlugPaths.h"
#include "KELVOState.h"
#include "KELVOTestAccess.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using namespace aaxsim;
using kelvo_test::Render;

namespace {
constexpr AAX_CTypeID kChunkID = 0x4B6C566F; // 'KlVo'

// The registered KELVO effect and instances of it.
struct Registered
{
  SimHost host;
  // Registration runs in the constructor, so every test starts from a host that already lists the
  // effect.
  Registered() { EXPECT_EQ(host.Register(), AAX_SUCCESS); }
  // at(0) throws if registration listed no effect.
  const SimEffectDescriptor& Effect() const { return *host.Effects().at(0).second; }

  /** An initialised instance in component 0 (mono in) or 1 (stereo in). */
  std::unique_ptr<SimInstance> Instance(int component, float sampleRate = 44100.f)
  {
    auto instance = std::make_unique<SimInstance>(Effect(), component);
    EXPECT_EQ(instance->Initialize(sampleRate), AAX_SUCCESS);
    return instance;
  }
};

// Uses dynamic_cast to reach the KELVO plug-in behind the instance's parameter object.
KELVO& PlugOf(SimInstance& instance) { return *dynamic_cast<KELVO*>(instance.Effect()); }

std::vector<float> Noise(size_t n, unsigned seed) { return kelvo_test::Noise<float>(n, seed); }

// Lays the doubles end to end in host byte order, the layout the chunk data is compared against.
// Thirteen values give 104 bytes.
std::vector<uint8_t> Doubles(const std::vector<double>& values)
{
  std::vector<uint8_t> bytes(values.size() * sizeof(double));
  for (size_t i = 0; i < values.size(); ++i)
    std::memcpy(bytes.data() + i * sizeof(double), &values[i], sizeof(double));
  return bytes;
}

// One value per parameter in index order. TheChunkTableRowByRow checks that a fresh instance saves
// exactly these.
std::vector<double> DefaultValues() { return {0, 30, 0, 0, 40, 15, 15, 20, 0, 1, 0, 0, 0}; }
} // namespace

TEST(KELVOAAX, ProcedureZeroMakesIndependentPlugInsAndOneMakesAnEditorObject)
{
  Registered registered;
  // The count is taken after registration, so only objects created below are counted.
  const int32_t liveBefore = AAX::LiveObjectCount();
  auto first = registered.Instance(1);
  auto second = registered.Instance(1);
  ASSERT_NE(first->Effect(), second->Effect());
  EXPECT_EQ(AAX::LiveObjectCount(), liveBefore + 2);

  // Host ids are strings and values are normalised. 0.75 becomes Mix 75 on the first instance
  // only, and the second instance keeps 30 in both the parameter and the engine.
  ASSERT_EQ(first->UpdateParameter("2", 0.75), AAX_SUCCESS); // Mix
  EXPECT_EQ(PlugOf(*first).GetParam(kMix)->Value(), 75.0);
  EXPECT_EQ(PlugOf(*second).GetParam(kMix)->Value(), 30.0);
  EXPECT_EQ(KELVOTestAccess(PlugOf(*second)).MixPercent(), 30.f);

  // The parameters as the host sees them: the index + 1 as id, the plug-in's names.
  EXPECT_EQ(first->RegisteredParameters().size(), static_cast<size_t>(kNumParams + 1));
  AAX_CString name;
  ASSERT_EQ(first->Effect()->GetParameterName("13", &name), AAX_SUCCESS);
  EXPECT_STREQ(name.Get(), "Swap L<>R");
  EXPECT_STREQ(PlugOf(*first).GetBundleID(), "");
  // The factory presets are built all the same; the AAX layer offers hosts no preset interface.
  EXPECT_EQ(PlugOf(*first).NPresets(), kNumPresets);
  for (int i = 0; i < kNumPresets; ++i)
    EXPECT_TRUE(PlugOf(*first).GetPresetInitialized(i)) << i;

  SimEditor editor(registered.Effect().CreateEffectGUI(), *first);
  auto* pGUI = dynamic_cast<iplug::AAX_CEffectGUI_IPLUG*>(editor.GUI());
  ASSERT_NE(pGUI, nullptr);
  // The GUI object has no plug-in until Connect ties it to an instance.
  EXPECT_EQ(pGUI->GetPlug(), nullptr);
  ASSERT_EQ(editor.Connect(), AAX_SUCCESS);
  EXPECT_EQ(pGUI->GetPlug(), &PlugOf(*first));

  first.reset();
  second.reset();
  EXPECT_EQ(AAX::LiveObjectCount(), liveBefore + 1); // the editor object is still alive
}

// One row per sample rate, with the single latency the host should be told for it.
struct InitRow
{
  float sampleRate;
  int latency;
};

class KELVOAAXInit : public ::testing::TestWithParam<InitRow>
{};

TEST_P(KELVOAAXInit, ResetsWithTheHostsRateAndReportsTheLatency)
{
  Registered registered;
  auto instance = registered.Instance(1, GetParam().sampleRate);
  KELVOTestAccess access(PlugOf(*instance));
  EXPECT_EQ(access.Fs(), GetParam().sampleRate);
  EXPECT_EQ(instance->LatencyReports(), std::vector<int32_t>{GetParam().latency});
  // The delay line holds 30 ms of samples, truncated. For example, 44100 * 0.03 gives 1323 and
  // 48000 * 0.03 gives 1440.
  EXPECT_EQ(access.DelayLineSize(), static_cast<size_t>(GetParam().sampleRate * 0.03f));
}

// The reported latency is 1024 up to 48000, 2048 at 96000 and 4096 at 96001.
INSTANTIATE_TEST_SUITE_P(Rates, KELVOAAXInit,
                         ::testing::Values(InitRow{44100.f, 1024}, InitRow{48000.f, 1024}, InitRow{96000.f, 2048},
                                           InitRow{96001.f, 4096}));

TEST(KELVOAAX, ALongerBlockResetsTheEngineBeforeThatBlockAtTheSameRate)
{
  AAXPluginDriver driver;
  ASSERT_TRUE(driver.SetUp(48000.0, 2, 512));
  KELVOTestAccess access(PlugOf(*driver.Instance()));
  const auto noise = Noise(4096, 1);
  // The first block matches the 512-frame setup size. The longer one, 600 frames, exceeds it.
  const std::vector<float> first(noise.begin(), noise.begin() + 512), longer(noise.begin(), noise.begin() + 600);

  Render<float>(driver, {first, first}, {512});
  // After one 512-frame block, the left write index sits at 512.
  EXPECT_EQ(access.WriteIdxL(), 512);
  {
    // The reset runs inside the audio callback: at the same rate it only clears, and allocates nothing.
    std::vector<float> outL(600), outR(600);
    const float* in[2] = {longer.data(), longer.data()};
    float* out[2] = {outL.data(), outR.data()};
    // Scope counts allocations only while it lives, so it covers exactly this Process call.
    alloc_counter::Scope scope;
    ASSERT_TRUE(driver.Process(in, out, 600));
    EXPECT_EQ(scope.Count(), 0);
  }
  // Reset first (the write index starts again from 0), then the 600 frames.
  EXPECT_EQ(access.WriteIdxL(), 600);
  EXPECT_EQ(access.Fs(), 48000.f);
  EXPECT_EQ(access.BlockSize(), 512);
  EXPECT_EQ(driver.Instance()->LatencyReports().size(), 1u); // same rate, same latency: nothing new to report
  Render<float>(driver, {longer, longer}, {600});
  EXPECT_EQ(access.WriteIdxL(), 1200); // not longer than the stored size any more: no reset
}

TEST(KELVOAAX, AHostUpdateReachesTheChangeHandlerAtOnceOnTheHostsThread)
{
  Registered registered;
  auto instance = registered.Instance(1, 48000.f);
  KELVOTestAccess access(PlugOf(*instance));
  // The updates run on a separate thread to show that the change handler does its work inside the
  // caller's thread before UpdateParameter returns.
  std::thread host([&] {
    ASSERT_EQ(instance->UpdateParameter("2", 0.5), AAX_SUCCESS); // Mix 50 %
    EXPECT_EQ(access.MixPercent(), 50.f);
    // A Mix of 50 % gives a wet gain of sqrt(0.5).
    EXPECT_EQ(access.WetGain(), std::sqrt(0.5f));
    ASSERT_EQ(instance->UpdateParameter("8", 0.0), AAX_SUCCESS); // Delay 5 ms
    EXPECT_EQ(access.DelayMs(), 5.f);
    // A normalised 0 gives 5 ms, which at 48000 Hz is 5 * 48 = 240 samples.
    EXPECT_EQ(access.DelayTargetL(), 240);
    ASSERT_EQ(instance->UpdateParameter("10", 0.0), AAX_SUCCESS); // Spread off
    // With Spread off, the right target equals the left one, 240.
    EXPECT_EQ(access.DelayTargetR(), 240);
  });
  host.join();
}

TEST(KELVOAAXChunks, TheChunkTableRowByRow)
{
  Registered registered;
  auto instance = registered.Instance(1);
  AAX_IEffectParameters& effect = *instance->Effect();
  KELVO& plug = PlugOf(*instance);

  // number of chunks
  int32_t count = 0;
  EXPECT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  // identifier by index
  AAX_CTypeID id = 0;
  EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kChunkID);
  // For an index past the only chunk, the call fails and resets the id to 0.
  EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);

  // size
  uint32_t size = 0;
  EXPECT_EQ(effect.GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, kelvo_test::kParamStateBytes);
  // For an unknown id, the call fails and reports size 0.
  EXPECT_EQ(effect.GetChunkSize(AAX_FourCC("Crvn"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);

  // get: the parameter block alone, the host's header fields untouched
  const auto saved = instance->SaveChunk();
  // fSize counts only the parameter bytes. The id fields carry the chunk and plug-in ids.
  EXPECT_EQ(ChunkHeader(saved).fSize, static_cast<int32_t>(kelvo_test::kParamStateBytes));
  EXPECT_EQ(ChunkHeader(saved).fChunkID, kChunkID);
  EXPECT_EQ(ChunkHeader(saved).fPlugInID, AAX_FourCC("IEF2"));
  const auto savedData = ChunkData(saved);
  EXPECT_EQ(savedData, Doubles(DefaultValues()));
  // Bytes 8 to 15 are the second double, the one at index 1 (Mix).
  const std::vector<uint8_t> mixBytes(savedData.begin() + 8, savedData.begin() + 16);
  EXPECT_EQ(mixBytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x3E, 0x40}));
  auto other = MakeChunkRecord(AAX_FourCC("Crvn"), std::vector<uint8_t>(kelvo_test::kParamStateBytes, 0));
  EXPECT_EQ(effect.GetChunk(AAX_FourCC("Crvn"), reinterpret_cast<AAX_SPlugInChunk*>(other.data())),
            AAX_ERROR_INVALID_CHUNK_ID);

  // set: applied (limited and snapped), handed to the host's parameters in index order, counted as a change
  instance->mRequestMode = SimInstance::RequestMode::kQueue;
  const int32_t changes = instance->NumberOfChanges();
  std::vector<double> values = DefaultValues();
  // The loaded values are off-range and off-grid. Mix 150 is limited to 100, Solo 0.5 snaps to 1,
  // and Delay 12.34 is kept as is.
  values[kMix] = 150.0;
  values[kSolo] = 0.5;
  values[kDelay] = 12.34;
  ASSERT_EQ(instance->LoadChunk(MakeChunkRecord(kChunkID, Doubles(values))), AAX_SUCCESS);
  EXPECT_EQ(plug.GetParam(kMix)->Value(), 100.0);
  EXPECT_EQ(plug.GetParam(kSolo)->Value(), 1.0);
  EXPECT_EQ(plug.GetParam(kDelay)->Value(), 12.34);
  const auto requests = instance->AutomationRequests();
  ASSERT_EQ(requests.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(requests[static_cast<size_t>(i)].rfind("Set(" + std::to_string(i + 1) + ",", 0), 0u)
      << requests[static_cast<size_t>(i)];
  EXPECT_EQ(requests[kMix], "Set(2,1)");
  // The whole load counts as one change, not one per parameter.
  EXPECT_EQ(instance->NumberOfChanges(), changes + 1);

  const auto before = ChunkData(instance->SaveChunk());
  // A foreign id is refused, and both the stored state and the change count stay as they were.
  EXPECT_EQ(instance->LoadChunk(MakeChunkRecord(AAX_FourCC("Crvn"), Doubles(DefaultValues()))),
            AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(ChunkData(instance->SaveChunk()), before);
  EXPECT_EQ(instance->NumberOfChanges(), changes + 1);
}

// A Mix of 30.000001 differs from 30 by 1e-6 and compares equal. A Mix of 30.1 differs by 0.1 and
// does not. A chunk with an unknown id compares equal whatever it holds, even with Mix at 77.
TEST(KELVOAAXChunks, CompareTakesTheValuesAsFloatsWithinTenToTheMinusFive)
{
  Registered registered;
  auto instance = registered.Instance(1);
  struct Case
  {
    AAX_CTypeID id;
    double storedMix;
    bool equal;
  };
  for (const Case& c : {Case{kChunkID, 30.0, true}, Case{kChunkID, 30.000001, true}, Case{kChunkID, 30.1, false},
                        Case{AAX_FourCC("Crvn"), 77.0, true}})
  {
    std::vector<double> values = DefaultValues();
    values[kMix] = c.storedMix;
    EXPECT_EQ(instance->CompareChunk(MakeChunkRecord(c.id, Doubles(values))), c.equal) << c.storedMix;
  }
}

TEST(KELVOAAXChunks, ALoadedChunkSavesBackByteForByteAfterTheHostAnswers)
{
  Registered registered;
  auto instance = registered.Instance(1);
  std::vector<double> values = DefaultValues();
  // Values with many digits show that a load followed by a save returns the same bytes, not
  // rounded ones.
  values[kGenLowCut] = 123.456789;
  values[kGenHiCut] = 7.654321;
  values[kPitch] = 21.3;
  values[kDelay] = 12.34;
  const auto record = MakeChunkRecord(kChunkID, Doubles(values));
  ASSERT_EQ(instance->LoadChunk(record), AAX_SUCCESS); // the host answers every request at once
  EXPECT_EQ(instance->AutomationRequests().size(), static_cast<size_t>(kNumParams));
  EXPECT_EQ(ChunkData(instance->SaveChunk()), Doubles(values));
}

// 400 blocks run, each after a host update. Frame counts of 1 + (block * 37) % 512 cover 1 to 512;
// block 14, for example, gives 1 + 518 % 512 = 7.
TEST(KELVOAAX, TheAudioCallbackAllocatesNothing)
{
  AAXPluginDriver driver;
  ASSERT_TRUE(driver.SetUp(48000.0, 2, 512));
  const auto noise = Noise(512, 3);
  std::vector<float> outL(512), outR(512);
  const float* in[2] = {noise.data(), noise.data()};
  float* out[2] = {outL.data(), outR.data()};
  long allocations = 0;
  for (int block = 0; block < 400; ++block)
  {
    // The normalised value (block % 7) / 6 steps through 0 to 1 in sixths, and the id cycles
    // through every parameter.
    driver.Instance()->UpdateParameter(std::to_string(1 + block % kNumParams).c_str(), (block % 7) / 6.0);
    // The scope opens after the update, so only allocations made in Process are counted.
    alloc_counter::Scope scope;
    ASSERT_TRUE(driver.Process(in, out, 1 + (block * 37) % 512));
    allocations += scope.Count();
  }
  EXPECT_EQ(allocations, 0);
}

// For one second, audio, host and UI threads share one instance. Every output sample must stay
// finite.
TEST(KELVOAAX, AudioStaysFiniteWhileTheHostUpdatesRestoresAndBypassesOnOtherThreads)
{
  Registered registered;
  auto instance = registered.Instance(1, 48000.f);
  KELVO& plug = PlugOf(*instance);
  const auto saved = instance->SaveChunk();
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    const auto noise = Noise(512, 4);
    std::vector<float> outL(512), outR(512);
    const float* in[2] = {noise.data(), noise.data()};
    float* out[2] = {outL.data(), outR.data()};
    std::mt19937 rng(5);
    while (!stop)
    {
      // Random block lengths from 1 to 512 stay within the 512-frame buffers.
      const int frames = 1 + static_cast<int>(rng() % 512);
      instance->Render(in, out, frames);
      for (int i = 0; i < frames; ++i)
        if (!std::isfinite(outL[static_cast<size_t>(i)]) || !std::isfinite(outR[static_cast<size_t>(i)]))
          finite = false;
      ++blocks;
    }
  });
  std::thread host([&] {
    std::mt19937 rng(6);
    while (!stop)
    {
      instance->UpdateParameter(std::to_string(1 + rng() % kNumParams).c_str(),
                                static_cast<double>(rng() % 1001) / 1000.0);
      // About one loop in 50 sets the bypass state from a random bit, and about one in 20 restores
      // the chunk saved before the threads started.
      if (rng() % 50 == 0)
        instance->SetHostBypass(rng() % 2);
      if (rng() % 20 == 0)
        instance->LoadChunk(saved);
    }
  });
  std::thread ui([&] {
    while (!stop)
    {
      plug.OnIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  stop = true;
  audio.join();
  host.join();
  ui.join();
  EXPECT_TRUE(finite);
  // A positive block count shows that the audio thread really ran.
  EXPECT_GT(blocks, 0);
}

// The editor in the AAX build: every click on a parameter's control goes to the host first, and host updates
// reach the controls (and the knobs' greying) through the framework's idle timer.
TEST(KELVOAAXEditor, ClicksGoToTheHostFirstAndHostUpdatesArriveOnTheIdleTimer)
{
  // Image resources are looked up under this bundle id. The path is cleared again at the end.
  iplug::SetBundleResourcesPath(BUNDLE_ID_VST3, KELVO_IMAGES_DIR);
  Registered registered;
  auto instance = registered.Instance(1);
  KELVO& plug = PlugOf(*instance);
  SimEditor editor(registered.Effect().CreateEffectGUI(), *instance);
  auto* pGUI = dynamic_cast<iplug::AAX_CEffectGUI_IPLUG*>(editor.GUI());
  ASSERT_EQ(editor.Connect(), AAX_SUCCESS);
  SimViewContainer container(instance->Log());
  pGUI->SetViewContainer(&container);
  plug.OpenWindow(nullptr); // drawn off-screen here
  auto* pUI = plug.GetUI();
  ASSERT_NE(pUI, nullptr);
  iplug::igraphics::IControl* pMix = nullptr;
  iplug::igraphics::IControl* pSolo = nullptr;
  pUI->ForControlWithParam(kMix, [&](iplug::igraphics::IControl& c) { pMix = &c; });
  pUI->ForControlWithParam(kSolo, [&](iplug::igraphics::IControl& c) { pSolo = &c; });
  ASSERT_TRUE(pMix && pSolo);

  // The point where the Solo switch is clicked.
  const float soloX = 388.5f, soloY = 139.5f;
  const iplug::igraphics::IMouseMod left(true);
  container.mHandlesClicks = true; // the host takes the click: the switch does not move
  pUI->OnMouseDown(soloX, soloY, left);
  pUI->OnMouseUp(soloX, soloY, left);
  EXPECT_EQ(plug.GetParam(kSolo)->Value(), 0.0);
  const auto offered = instance->Log().Of("ViewContainer.HandleParameterMouseDown");
  ASSERT_EQ(offered.size(), 1u);
  // The click is offered to the host with Solo's host id "3" and no modifier bits.
  EXPECT_EQ(offered[0].args, "\"3\",0x0");

  container.mHandlesClicks = false; // the host leaves it to the editor
  pUI->OnMouseDown(soloX, soloY, left);
  pUI->OnMouseUp(soloX, soloY, left);
  EXPECT_EQ(plug.GetParam(kSolo)->Value(), 1.0);
  // Turning Solo on greys the Mix knob.
  EXPECT_TRUE(pMix->IsDisabled());

  // A host update from the host's own thread runs the handler at once; the editor follows on its idle timer.
  std::thread hostThread([&] { instance->UpdateParameter("3", 0.0); });
  // join makes the handler's effects visible before the checks that follow.
  hostThread.join();
  EXPECT_FALSE(KELVOTestAccess(plug).Solo());
  // The handler has already switched Solo off, but the knob stays grey until the timers run.
  EXPECT_TRUE(pMix->IsDisabled());
  // The idle timer takes in the host update and the frame timer refreshes the controls. After
  // both, the knob is active again and the switch reads 0.
  pUI->OnIdleTimer();
  pUI->OnFrameTimer();
  EXPECT_FALSE(pMix->IsDisabled());
  EXPECT_EQ(pSolo->GetValue(), 0.0);

  // The window closes before the view container is detached and the resource path is cleared.
  plug.CloseWindow();
  pGUI->SetViewContainer(nullptr);
  iplug::SetBundleResourcesPath(BUNDLE_ID_VST3, nullptr);
}
