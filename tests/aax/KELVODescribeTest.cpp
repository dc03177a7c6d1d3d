// KELVO's AAX effect description as a host receives it through the library's entry point: what it declares,
// in which order, and how each failure of the host's calls ends the registration.
#include <gtest/gtest.h>

#include <algorithm>

#include "AAXSimHost.h"
#include "KELVODeclaration.h"
#include "KELVO.h"
#include "KELVO_aax_describe.h"

using namespace aaxsim;

namespace {
// Collects the note of every assertion the simulated host recorded, in recording order, so that a
// test can compare all of them as one vector.
std::vector<std::string> Notes(const SimHost& host)
{
  std::vector<std::string> notes;
  for (const auto& assertion : host.Assertions())
    notes.push_back(assertion.note);
  return notes;
}
} // namespace

TEST(KELVODescribe, DeclaresTheEffectWithItsIdentity)
{
  SimHost host;
  // The dump of the host's call log is streamed into the message and shows only when the assertion
  // fails, so a failure lists the calls that led to it.
  ASSERT_EQ(host.Register(), AAX_SUCCESS) << host.Log().Dump();
  ExpectKELVOIdentity(host);
}

TEST(KELVODescribe, DeclaresOneComponentPerChannelConfigurationInOrder)
{
  SimHost host;
  ASSERT_EQ(host.Register(), AAX_SUCCESS);
  ExpectKELVOComponents(host);
}

TEST(KELVODescribe, FillSetupInfoSetsItsFieldsAndLeavesTheRest)
{
  std::vector<iplug::IOConfig> configs;
  int nIn = 0, nOut = 0, nInBuses = 0, nOutBuses = 0;
  // "1-2 2-2" parses into two configurations: mono in with stereo out, then stereo in with stereo
  // out. The four counts are output parameters that this test does not read.
  iplug::IPlugProcessor::ParseChannelIOStr("1-2 2-2", configs, nIn, nOut, nInBuses, nOutBuses);
  ASSERT_EQ(configs.size(), 2u);
  for (size_t i = 0; i < configs.size(); ++i)
  {
    iplug::AAX_SIPlugSetupInfo setup;
    // The test passes its own plug-in and AudioSuite IDs so it can check that FillSetupInfo stores
    // them as given.
    FillSetupInfo(configs[i], AAX_FourCC("Nat0"), AAX_FourCC("Aud0"), setup);
    // Configuration 0 is "1-2", so its input is mono; configuration 1 is "2-2", so its input is
    // stereo.
    EXPECT_EQ(setup.mInputStemFormat, i == 0 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo);
    EXPECT_EQ(setup.mOutputStemFormat, AAX_eStemFormat_Stereo);
    EXPECT_EQ(setup.mNumAuxOutputStems, 0);
    EXPECT_EQ(setup.mManufacturerID, AAX_FourCC("Crvn"));
    EXPECT_EQ(setup.mProductID, AAX_FourCC("KlVo"));
    EXPECT_EQ(setup.mPluginID, AAX_FourCC("Nat0"));
    EXPECT_EQ(setup.mAudiosuiteID, AAX_FourCC("Aud0"));
    EXPECT_TRUE(setup.mCanBypass);
    EXPECT_FALSE(setup.mNeedsInputMIDI);
    EXPECT_STREQ(setup.mInputMIDINodeName, "KELVO Midi");
    EXPECT_EQ(setup.mInputMIDIChannelMask, 1);
    EXPECT_FALSE(setup.mNeedsOutputMIDI);
    EXPECT_STREQ(setup.mOutputMIDINodeName, "KELVO Midi");
    EXPECT_EQ(setup.mOutputMIDIChannelMask, 1);
    EXPECT_TRUE(setup.mNeedsTransport);
    EXPECT_STREQ(setup.mTransportMIDINodeName, "Transport");
    EXPECT_EQ(setup.mLatency, 0);
    // The framework's defaults that stay.
    EXPECT_FALSE(setup.mNeedsGlobalMIDI);
    EXPECT_STREQ(setup.mGlobalMIDINodeName, "GlobalMIDI");
    EXPECT_EQ(setup.mGlobalMIDIEventMask, 0xFFFFu);
    EXPECT_EQ(setup.mNumAdditionalInputMIDINodes, 0);
    EXPECT_EQ(setup.mNumMeters, 0);
    EXPECT_EQ(setup.mHybridInputStemFormat, AAX_eStemFormat_None);
    EXPECT_EQ(setup.mHybridOutputStemFormat, AAX_eStemFormat_None);
    EXPECT_FALSE(setup.mWantsSideChain);
  }
}

// How each failing host call ends the description, and what the registration then reports.
struct DescribeFailure
{
  // The row's label, which PrintTo and the instantiation's name generator use as the test case
  // name.
  const char* name;
  // The host method, written as "Interface.Method", that the fault is attached to.
  const char* call;
  // Which call of that method gets the fault, counting from 1: the EditorProcedure row's 2 hits
  // the second AddProcPtr.
  int occurrence;
  Fault fault;
  AAX_Result result;
  // How many assertions the host records, each expected to carry the note "err == AAX_SUCCESS".
  int assertions;
  // Whether the effect reaches the collection, and whether the manufacturer name and package
  // version end up set.
  bool effectAdded;
  bool manufacturerSet;
  bool versionSet;
  const char* trace; // "" when the registration succeeds
};

// GoogleTest calls this to print a parameter in its messages, so a failing row is shown by its
// name alone.
void PrintTo(const DescribeFailure& row, std::ostream* os) { *os << row.name; }

class KELVODescribeFailure : public ::testing::TestWithParam<DescribeFailure>
{};

TEST_P(KELVODescribeFailure, EndsAsThePartSays)
{
  const DescribeFailure& row = GetParam();
  SimHost host;
  // The single fault is armed before registration, so it fires during the library's description.
  host.Faults().Add(row.call, row.occurrence, row.fault);
  EXPECT_EQ(host.Register(), row.result) << host.Log().Dump();
  // The row's count says how many times a failing result was asserted before the description
  // stopped. For example, FirstName expects three such notes, while NoDescriptor expects none.
  EXPECT_EQ(Notes(host), std::vector<std::string>(static_cast<size_t>(row.assertions), "err == AAX_SUCCESS"));
  EXPECT_EQ(host.Effects().size(), row.effectAdded ? 1u : 0u);
  EXPECT_EQ(host.HasManufacturerName(), row.manufacturerSet);
  EXPECT_EQ(host.HasPackageVersion(), row.versionSet);
  // The values are compared only for rows that expect them to be set.
  if (row.manufacturerSet)
  {
    EXPECT_EQ(host.ManufacturerName(), "Crvn");
  }
  if (row.versionSet)
  {
    EXPECT_EQ(host.PackageVersion(), 0x10000u);
  }
  std::vector<std::string> traces;
  for (const auto& line : host.Traces())
    traces.push_back(line.message);
  // An empty trace in the row means that no trace line may appear; otherwise exactly that one line
  // must appear.
  EXPECT_EQ(traces, *row.trace ? std::vector<std::string>{row.trace} : std::vector<std::string>{});
  // A plug-in definition must exist exactly when the registration reports success.
  EXPECT_EQ(host.PluginDefinition() != nullptr, row.result == AAX_SUCCESS);
}

// The rows cover a null descriptor, failing results at several points, thrown exceptions with a
// message and without one, and three collection calls whose failure still ends in AAX_SUCCESS. The
// final lambda names each case after its row.
INSTANTIATE_TEST_SUITE_P(
  AllCalls, KELVODescribeFailure,
  ::testing::Values(
    DescribeFailure{"NoDescriptor", "Collection.NewDescriptor", 1, Fault::Null(), AAX_ERROR_NULL_OBJECT, 0, false,
                    false, false, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"FirstName", "EffectDescriptor.AddName", 1, Fault::Result(AAX_ERROR_INVALID_STRING_CONVERSION),
                    AAX_ERROR_INVALID_STRING_CONVERSION, 3, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_STRING_CONVERSION (-20002)"},
    DescribeFailure{"Category", "EffectDescriptor.AddCategory", 1, Fault::Result(AAX_ERROR_UNIMPLEMENTED),
                    AAX_ERROR_UNIMPLEMENTED, 3, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_UNIMPLEMENTED (-20009)"},
    DescribeFailure{"EditorProcedure", "EffectDescriptor.AddProcPtr", 2, Fault::Result(AAX_ERROR_NULL_OBJECT),
                    AAX_ERROR_NULL_OBJECT, 1, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"AddEffect", "Collection.AddEffect", 1, Fault::Result(AAX_ERROR_NOT_INITIALIZED),
                    AAX_ERROR_NOT_INITIALIZED, 1, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NOT_INITIALIZED (-20011)"},
    DescribeFailure{"InsideTheComponentRoutine", "ComponentDescriptor.AddMIDINode", 1,
                    Fault::Result(AAX_ERROR_UNIMPLEMENTED), AAX_ERROR_UNIMPLEMENTED, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_UNIMPLEMENTED (-20009)"},
    DescribeFailure{"SecondComponentDescriptor", "EffectDescriptor.NewComponentDescriptor", 2, Fault::Null(),
                    AAX_ERROR_NULL_OBJECT, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"ExceptionWhileDescribing", "EffectDescriptor.AddCategory", 1, Fault::Throw("out of memory"),
                    AAX_ERROR_UNKNOWN_EXCEPTION, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: out of memory"},
    DescribeFailure{"UnknownException", "PropertyMap.AddProperty", 3, Fault::ThrowUnknown(),
                    AAX_ERROR_UNKNOWN_EXCEPTION, 0, false, false, false, "AAXRegisterPlugin exception caught: unknown"},
    DescribeFailure{"PackageNameIgnored", "Collection.AddPackageName", 1, Fault::Result(AAX_ERROR_NULL_OBJECT),
                    AAX_SUCCESS, 0, true, true, true, ""},
    DescribeFailure{"ManufacturerNameIgnored", "Collection.SetManufacturerName", 1,
                    Fault::Result(AAX_ERROR_NULL_OBJECT), AAX_SUCCESS, 0, true, false, true, ""},
    DescribeFailure{"PackageVersionIgnored", "Collection.SetPackageVersion", 1, Fault::Result(AAX_ERROR_NULL_OBJECT),
                    AAX_SUCCESS, 0, true, true, false, ""}),
  [](const auto& testInfo) { return std::string(testInfo.param.name); });

// When the collection hands back no descriptor, the description stops before any other host call,
// so the log holds that one call only.
TEST(KELVODescribe, NoDescriptorCallsNothingElseOnTheCollection)
{
  SimHost host;
  host.Faults().Add("Collection.NewDescriptor", 1, Fault::Null());
  ASSERT_EQ(host.Register(), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(host.Log().Calls().size(), 1u);
  EXPECT_EQ(host.Log().Calls()[0].name, "Collection.NewDescriptor");
}

// A failure in AddMIDINode stops the description at once. The component descriptor was created
// once but never added, and no procedure or effect is registered after it.
TEST(KELVODescribe, AFailureInsideTheComponentRoutineLeavesAtOnce)
{
  SimHost host;
  host.Faults().Add("ComponentDescriptor.AddMIDINode", 1, Fault::Result(AAX_ERROR_UNIMPLEMENTED));
  ASSERT_EQ(host.Register(), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(host.Log().Count("EffectDescriptor.AddComponent"), 0);
  EXPECT_EQ(host.Log().Count("EffectDescriptor.NewComponentDescriptor"), 1);
  EXPECT_EQ(host.Log().Count("EffectDescriptor.AddProcPtr"), 0);
  EXPECT_EQ(host.Log().Count("Collection.AddEffect"), 0);
}
