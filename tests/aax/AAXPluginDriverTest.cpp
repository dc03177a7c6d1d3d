// The AAX road of the format-neutral plug-in driver, over the recording plug-in: the driver registers the library,
// picks the component by input count and reaches the plug-in only through the simulated host.
#include <gtest/gtest.h>

#include "AAXPluginDriver.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_ICollection.h"
#include "RecordingAAXPlug.h"
#include "TestDescription.h"

namespace {
AAX_IEffectParameters* AAX_CALLBACK CreateRecordingPlug() { return new RecordingAAXPlug(); }

AAX_Result DescribeRecordingPlug(AAX_ICollection* pC)
{
  AAX_IEffectDescriptor* pDesc = pC->NewDescriptor();
  for (const AAX_EStemFormat input : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo})
  {
    iplug::AAX_SIPlugSetupInfo setup;
    setup.mInputStemFormat = input;
    setup.mOutputStemFormat = AAX_eStemFormat_Stereo;
    iplug::AAX_CIPlugParameters::StaticDescribe(pDesc, setup);
  }
  pDesc->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&CreateRecordingPlug), kAAX_ProcPtrID_Create_EffectParameters);
  return pC->AddEffect("test.recording", pDesc);
}
} // namespace

TEST(AAXPluginDriver, DrivesTheRegisteredEffectThroughTheHost)
{
  ScopedTestDescription description(&DescribeRecordingPlug);
  for (const int nInputs : {1, 2})
  {
    AAXPluginDriver driver;
    ASSERT_TRUE(driver.SetUp(96000.0, nInputs, 512));
    EXPECT_EQ(driver.Instance()->NumInputs(), nInputs);
    EXPECT_EQ(driver.Latency(), RecordingAAXPlug::kLatency);

    driver.SetParam(RecordingAAXPlug::kFreq, 200.0);
    EXPECT_NEAR(driver.GetParam(RecordingAAXPlug::kFreq), 200.0, 1e-9);

    const float left[3] = {0.25f, -0.5f, 1.f};
    const float* inputs[2] = {left, left};
    float outL[3] = {}, outR[3] = {};
    float* outputs[2] = {outL, outR};
    driver.Process(inputs, outputs, 3);
    EXPECT_EQ(outL[2], 2.f);
    EXPECT_EQ(outR[0], nInputs == 2 ? 0.5f : 0.f); // the recording plug-in leaves a missing input silent

    const auto state = driver.SaveState();
    AAXPluginDriver other;
    ASSERT_TRUE(other.SetUp(96000.0, nInputs, 512));
    EXPECT_TRUE(other.RestoreState(state));
    EXPECT_NEAR(other.GetParam(RecordingAAXPlug::kFreq), 200.0, 1e-9);
    EXPECT_FALSE(other.RestoreState(std::vector<uint8_t>(10, 0)));

    driver.SetHostBypass(true);
    driver.Process(inputs, outputs, 3);
    EXPECT_EQ(outL[2], 1.f);
    EXPECT_EQ(outR[0], 0.25f); // the host's bypass copies a single input to both outputs
  }
}

TEST(AAXPluginDriver, FailsCleanlyWithoutAMatchingComponent)
{
  ScopedTestDescription description(&DescribeRecordingPlug);
  AAXPluginDriver driver;
  EXPECT_FALSE(driver.SetUp(48000.0, 3, 512));
}
