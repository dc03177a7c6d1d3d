// KELVO's AAX effect description as a host receives it through the library's entry point: what it declares,
// in which order, and how each failure of the host's calls ends the registration.
#include <gtest/gtest.h>

#include <algorithm>

#include "AAXSimHost.h"
#include "KELVO.h"
#include "KELVO_aax_describe.h"

using namespace aaxsim;

namespace
{
// The method names of the log's calls on one object ("Collection", "EffectDescriptor"), in order.
std::vector<std::string> CallsOn(const SimHost& host, const std::string& object)
{
  std::vector<std::string> calls;
  for (const auto& call : const_cast<SimHost&>(host).Log().Calls())
  {
    if (call.name.rfind(object + ".", 0) == 0)
      calls.push_back(call.name.substr(object.size() + 1) + (call.args.empty() ? "" : " " + call.args));
  }
  return calls;
}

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
  ASSERT_EQ(host.Register(), AAX_SUCCESS) << host.Log().Dump();
  EXPECT_EQ(host.PluginDefinition(), static_cast<IACFPluginDefinition*>(&host));
  ASSERT_EQ(host.Effects().size(), 1u);
  EXPECT_EQ(host.Effects()[0].first, "com.Corvane.aax.KELVO");
  const SimEffectDescriptor& effect = *host.Effects()[0].second;
  EXPECT_EQ(effect.Names(), (std::vector<std::string>{"KELVO", "KELVO"}));
  EXPECT_EQ(host.PackageNames(), (std::vector<std::string>{"KELVO", "KELVO"}));
  EXPECT_EQ(effect.Categories(), std::vector<uint32_t>{0x200});
  EXPECT_EQ(host.ManufacturerName(), "Crvn");
  EXPECT_EQ(host.PackageVersion(), 0x10000u);
  EXPECT_NE(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
  EXPECT_NE(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
  EXPECT_TRUE(host.Assertions().empty());
  EXPECT_TRUE(host.Traces().empty());

  // The collection's operations in the order of their first use, and the descriptor's.
  EXPECT_EQ(CallsOn(host, "Collection"),
            (std::vector<std::string>{"NewDescriptor", "AddPackageName \"KELVO\"", "AddPackageName \"KELVO\"", "AddEffect \"com.Corvane.aax.KELVO\"",
                                      "SetManufacturerName \"Crvn\"", "SetPackageVersion 0x10000"}));
  EXPECT_EQ(CallsOn(host, "EffectDescriptor"),
            (std::vector<std::string>{"AddName \"KELVO\"", "AddName \"KELVO\"", "AddCategory 0x200", "NewComponentDescriptor", "AddComponent 0",
                                      "NewComponentDescriptor", "AddComponent 1", "AddProcPtr 0", "AddProcPtr 1"}));
}

struct ComponentRow
{
  AAX_EStemFormat input;
  const char* nativeID;
  const char* audioSuiteID;
};

TEST(KELVODescribe, DeclaresOneComponentPerChannelConfigurationInOrder)
{
  SimHost host;
  ASSERT_EQ(host.Register(), AAX_SUCCESS);
  const auto& components = host.Effects().at(0).second->Components();
  const ComponentRow rows[] = {{AAX_eStemFormat_Mono, "IEF1", "IEA1"}, {AAX_eStemFormat_Stereo, "IEF2", "IEA2"}};
  ASSERT_EQ(components.size(), std::size(rows));
  for (size_t i = 0; i < components.size(); ++i)
  {
    SCOPED_TRACE("component " + std::to_string(i));
    const SimComponentDescriptor& comp = *components[i];
    const SimPropertyMap& properties = *comp.ProcProperties();
    EXPECT_EQ(properties.Get(AAX_eProperty_InputStemFormat), rows[i].input);
    EXPECT_EQ(properties.Get(AAX_eProperty_OutputStemFormat), AAX_eStemFormat_Stereo);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_PlugInID_Native))), rows[i].nativeID);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_PlugInID_AudioSuite))), rows[i].audioSuiteID);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_ManufacturerID))), "Crvn");
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_ProductID))), "KlVo");
    EXPECT_EQ(properties.Get(AAX_eProperty_CanBypass), 1);
    EXPECT_EQ(properties.Get(AAX_eProperty_LatencyContribution), 0);
    EXPECT_FALSE(properties.Has(AAX_eProperty_HybridInputStemFormat));
    EXPECT_FALSE(properties.Has(AAX_eProperty_HybridOutputStemFormat));

    // No MIDI input, output or global node: the transport is the only node.
    const auto nodes = comp.FieldsOf(Field::kMIDINode);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(nodes[0].name, "Transport");
    EXPECT_TRUE(comp.FieldsOf(Field::kMeters).empty());
    EXPECT_TRUE(comp.FieldsOf(Field::kAuxOutputStem).empty());
    EXPECT_TRUE(comp.FieldsOf(Field::kSideChain).empty());
    EXPECT_NE(comp.ProcessProc(), nullptr);
  }
}

TEST(KELVODescribe, FillSetupInfoSetsItsFieldsAndLeavesTheRest)
{
  std::vector<iplug::IOConfig> configs;
  int nIn = 0, nOut = 0, nInBuses = 0, nOutBuses = 0;
  iplug::IPlugProcessor::ParseChannelIOStr("1-2 2-2", configs, nIn, nOut, nInBuses, nOutBuses);
  ASSERT_EQ(configs.size(), 2u);
  for (size_t i = 0; i < configs.size(); ++i)
  {
    iplug::AAX_SIPlugSetupInfo setup;
    FillSetupInfo(configs[i], AAX_FourCC("Nat0"), AAX_FourCC("Aud0"), setup);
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
  const char* name;
  const char* call;
  int occurrence;
  Fault fault;
  AAX_Result result;
  int assertions;
  bool effectAdded;
  bool manufacturerSet;
  bool versionSet;
  const char* trace; // "" when the registration succeeds
};

void PrintTo(const DescribeFailure& row, std::ostream* os) { *os << row.name; }

class KELVODescribeFailure : public ::testing::TestWithParam<DescribeFailure>
{
};

TEST_P(KELVODescribeFailure, EndsAsThePartSays)
{
  const DescribeFailure& row = GetParam();
  SimHost host;
  host.Faults().Add(row.call, row.occurrence, row.fault);
  EXPECT_EQ(host.Register(), row.result) << host.Log().Dump();
  EXPECT_EQ(Notes(host), std::vector<std::string>(static_cast<size_t>(row.assertions), "err == AAX_SUCCESS"));
  EXPECT_EQ(host.Effects().size(), row.effectAdded ? 1u : 0u);
  EXPECT_EQ(host.HasManufacturerName(), row.manufacturerSet);
  EXPECT_EQ(host.HasPackageVersion(), row.versionSet);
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
  EXPECT_EQ(traces, *row.trace ? std::vector<std::string>{row.trace} : std::vector<std::string>{});
  EXPECT_EQ(host.PluginDefinition() != nullptr, row.result == AAX_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
  AllCalls, KELVODescribeFailure,
  ::testing::Values(
    DescribeFailure{"NoDescriptor", "Collection.NewDescriptor", 1, Fault::Null(), AAX_ERROR_NULL_OBJECT, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"FirstName", "EffectDescriptor.AddName", 1, Fault::Result(AAX_ERROR_INVALID_STRING_CONVERSION), AAX_ERROR_INVALID_STRING_CONVERSION, 3,
                    false, true, true, "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_STRING_CONVERSION (-20002)"},
    DescribeFailure{"Category", "EffectDescriptor.AddCategory", 1, Fault::Result(AAX_ERROR_UNIMPLEMENTED), AAX_ERROR_UNIMPLEMENTED, 3, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_UNIMPLEMENTED (-20009)"},
    DescribeFailure{"EditorProcedure", "EffectDescriptor.AddProcPtr", 2, Fault::Result(AAX_ERROR_NULL_OBJECT), AAX_ERROR_NULL_OBJECT, 1, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"AddEffect", "Collection.AddEffect", 1, Fault::Result(AAX_ERROR_NOT_INITIALIZED), AAX_ERROR_NOT_INITIALIZED, 1, false, true, true,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NOT_INITIALIZED (-20011)"},
    DescribeFailure{"InsideTheComponentRoutine", "ComponentDescriptor.AddMIDINode", 1, Fault::Result(AAX_ERROR_UNIMPLEMENTED), AAX_ERROR_UNIMPLEMENTED, 0,
                    false, false, false, "AAXRegisterPlugin exception caught: AAX_ERROR_UNIMPLEMENTED (-20009)"},
    DescribeFailure{"SecondComponentDescriptor", "EffectDescriptor.NewComponentDescriptor", 2, Fault::Null(), AAX_ERROR_NULL_OBJECT, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    DescribeFailure{"ExceptionWhileDescribing", "EffectDescriptor.AddCategory", 1, Fault::Throw("out of memory"), AAX_ERROR_UNKNOWN_EXCEPTION, 0, false,
                    false, false, "AAXRegisterPlugin exception caught: out of memory"},
    DescribeFailure{"UnknownException", "PropertyMap.AddProperty", 3, Fault::ThrowUnknown(), AAX_ERROR_UNKNOWN_EXCEPTION, 0, false, false, false,
                    "AAXRegisterPlugin exception caught: unknown"},
    DescribeFailure{"PackageNameIgnored", "Collection.AddPackageName", 1, Fault::Result(AAX_ERROR_NULL_OBJECT), AAX_SUCCESS, 0, true, true, true, ""},
    DescribeFailure{"ManufacturerNameIgnored", "Collection.SetManufacturerName", 1, Fault::Result(AAX_ERROR_NULL_OBJECT), AAX_SUCCESS, 0, true, false, true, ""},
    DescribeFailure{"PackageVersionIgnored", "Collection.SetPackageVersion", 1, Fault::Result(AAX_ERROR_NULL_OBJECT), AAX_SUCCESS, 0, true, true, false, ""}),
  [](const auto& info) { return std::string(info.param.name); });

TEST(KELVODescribe, NoDescriptorCallsNothingElseOnTheCollection)
{
  SimHost host;
  host.Faults().Add("Collection.NewDescriptor", 1, Fault::Null());
  ASSERT_EQ(host.Register(), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(host.Log().Calls().size(), 1u);
  EXPECT_EQ(host.Log().Calls()[0].name, "Collection.NewDescriptor");
}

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
