// The AAX layer on its own: result codes and records, the registration routine with its error handling and
// trace texts, the assertion hook, the entry points and the effect-parameters base.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

#include "AAXSimHost.h"
#include "AAX_Assert.h"
#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"
#include "AAX_Exception.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_Init.h"
#include "AAX_VCollection.h"
#include "TestDescription.h"

using namespace aaxsim;

namespace {
using DescribeScope = ScopedTestDescription;

// Copies only the message text of each trace line, in order. A test can then compare the whole
// trace with a single vector equality.
std::vector<std::string> TraceMessages(const SimHost& host)
{
  std::vector<std::string> messages;
  for (const auto& line : host.Traces())
    messages.push_back(line.message);
  return messages;
}
} // namespace

// Pins the numeric values of result codes, stem formats, property ids and a category bit. It also
// pins the text form of a result: the name followed by the number in parentheses, or a placeholder
// when the code has no name.
TEST(AAXLayer, PublicValuesOfCodesAndFormats)
{
  EXPECT_EQ(AAX_SUCCESS, 0);
  EXPECT_EQ(AAX_ERROR_NULL_OBJECT, -20004);
  EXPECT_EQ(AAX_ERROR_INVALID_CHUNK_INDEX, -20006);
  EXPECT_EQ(AAX_ERROR_INVALID_CHUNK_ID, -20007);
  EXPECT_EQ(AAX_ERROR_UNKNOWN_EXCEPTION, -20042);
  EXPECT_EQ(AAX_eStemFormat_Mono, 1);
  EXPECT_EQ(AAX_eStemFormat_Stereo, 0x00010002);
  // The channel count is read out of the stem format value: stereo gives 2 and none gives 0.
  EXPECT_EQ(AAX_STEM_FORMAT_CHANNEL_COUNT(AAX_eStemFormat_Stereo), 2);
  EXPECT_EQ(AAX_STEM_FORMAT_CHANNEL_COUNT(AAX_eStemFormat_None), 0);
  EXPECT_EQ(AAX_FourCC("IEF1"), 0x49454631u);
  EXPECT_EQ(AAX_FourCC("KlVo"), 0x4B6C566Fu);
  EXPECT_EQ(AAX_eProperty_LatencyContribution, 56);
  EXPECT_EQ(AAX_eProperty_CanBypass, 60);
  EXPECT_EQ(AAX_ePlugInCategory_SoundField, 0x200u);
  EXPECT_EQ(AAX::AsStringResult(AAX_ERROR_NULL_OBJECT), "AAX_ERROR_NULL_OBJECT (-20004)");
  EXPECT_EQ(AAX::AsStringResult(-1), "<unknown result> (-1)");
}

// A successful registration hands back the host's own definition interface and records the one
// effect under its id. No trace line is written.
TEST(AAXRegisterPlugin, SuccessHandsBackTheHostsDefinition)
{
  DescribeScope scope([](AAX_ICollection* pC) {
    AAX_IEffectDescriptor* pDesc = pC->NewDescriptor();
    pDesc->AddName("Test");
    return pC->AddEffect("test.effect", pDesc);
  });
  SimHost host;
  EXPECT_EQ(host.Register(), AAX_SUCCESS);
  EXPECT_EQ(host.PluginDefinition(), static_cast<IACFPluginDefinition*>(&host));
  ASSERT_EQ(host.Effects().size(), 1u);
  EXPECT_EQ(host.Effects()[0].first, "test.effect");
  EXPECT_TRUE(host.Traces().empty());
}

// Every way a description can fail reaches the host as a failed registration with a trace line.
struct RegistrationFailure
{
  // Used by the name generator at the end of the instantiation as the suffix of each test's name.
  const char* name;
  // Runs in place of the plug-in's description routine for the duration of one test.
  std::function<AAX_Result(AAX_ICollection*)> describe;
  AAX_Result expectedResult;
  // The single trace message expected, compared in full.
  const char* expectedTrace;
};

class AAXRegisterPluginFailure : public ::testing::TestWithParam<RegistrationFailure>
{};

// Each failing description must give the expected code and no plug-in definition. The trace must
// contain exactly one line, with the expected text.
TEST_P(AAXRegisterPluginFailure, ReturnsTheCodeAndTracesIt)
{
  DescribeScope scope(GetParam().describe);
  SimHost host;
  EXPECT_EQ(host.Register(), GetParam().expectedResult);
  EXPECT_EQ(host.PluginDefinition(), nullptr);
  EXPECT_EQ(TraceMessages(host), std::vector<std::string>{GetParam().expectedTrace});
}

INSTANTIATE_TEST_SUITE_P(
  AllPaths, AAXRegisterPluginFailure,
  ::testing::Values(
    RegistrationFailure{"ReturnedError", [](AAX_ICollection*) { return AAX_Result(AAX_ERROR_INVALID_PARAMETER_ID); },
                        AAX_ERROR_INVALID_PARAMETER_ID,
                        "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_PARAMETER_ID (-20001)"},
    RegistrationFailure{"ResultError",
                        [](AAX_ICollection*) {
                          // Assigning an error code to an AAX_CheckedResult throws it, so this
                          // description fails even though its return statement reports success.
                          // The trace then shows the code's name and number.
                          AAX_CheckedResult result;
                          result = AAX_ERROR_NULL_OBJECT;
                          return AAX_Result(AAX_SUCCESS);
                        },
                        AAX_ERROR_NULL_OBJECT, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    RegistrationFailure{"OutOfMemory", [](AAX_ICollection*) -> AAX_Result { throw std::bad_alloc(); },
                        AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: std::bad_alloc"},
    RegistrationFailure{"StdException", [](AAX_ICollection*) -> AAX_Result { throw std::runtime_error("no room"); },
                        AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: no room"},
    RegistrationFailure{"UnknownException", [](AAX_ICollection*) -> AAX_Result { throw 7; },
                        AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: unknown"}),
  [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(AAXRegisterPlugin, NullDefinitionPointerIsRefusedWithoutDescribing)
{
  bool described = false;
  DescribeScope scope([&](AAX_ICollection*) {
    described = true;
    return AAX_Result(AAX_SUCCESS);
  });
  SimHost host;
  // A null out-pointer for the definition is refused with AAX_ERROR_NULL_OBJECT before the
  // description routine runs, which the unset flag shows.
  EXPECT_EQ(ACFRegisterPlugin(host.Unknown(), nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_FALSE(described);
}

// Covers a host whose unknown does not offer the description interface. Every factory gives null
// and every setter gives AAX_ERROR_NULL_OBJECT, and no call reaches the host's log.
TEST(AAXVCollection, AHostWithoutDescriptionInterfaceGivesNullObjects)
{
  SimHost host;
  host.mOffersCollection = false;
  AAX_VCollection collection(host.Unknown());
  EXPECT_EQ(collection.NewDescriptor(), nullptr);
  EXPECT_EQ(collection.NewPropertyMap(), nullptr);
  EXPECT_EQ(collection.AddEffect("x", nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.AddPackageName("x"), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.SetManufacturerName("x"), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.SetPackageVersion(1), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.GetIUnknown(), nullptr);
  EXPECT_TRUE(host.Log().Calls().empty());
}

TEST(AAXAssert, ReachesTheRegisteringHostAndOnlyWhileItRegisters)
{
  int line = 0;
  DescribeScope scope([&](AAX_ICollection*) {
    const int err = 1;
    // __LINE__ + 1 is the line of the AAX_ASSERT below, which is the line the assertion record
    // must report.
    line = __LINE__ + 1;
    AAX_ASSERT(err == AAX_SUCCESS);
    return AAX_Result(AAX_SUCCESS);
  });
  SimHost host;
  ASSERT_EQ(host.Register(), AAX_SUCCESS);
  // Exactly one assertion is expected, carrying the condition text, the line and this source
  // file's name.
  const auto assertions = host.Assertions();
  ASSERT_EQ(assertions.size(), 1u);
  EXPECT_EQ(assertions[0].note, "err == AAX_SUCCESS");
  EXPECT_EQ(assertions[0].line, line);
  EXPECT_NE(assertions[0].file.find("AAXLayerTest.cpp"), std::string::npos);

  // After the registration the host's services are gone: an assertion goes nowhere.
  AAX_ASSERT(1 == 2);
  // The count stays at one because the assertion made after Register had no host to reach.
  EXPECT_EQ(host.Assertions().size(), 1u);
}

// Covers two hosts. The host given to ACFStartup keeps its services, while the registering host
// here offers none.
TEST(AAXAssert, HostWithoutServicesIsLeftAloneAndStartupServicesStay)
{
  SimHost startupHost;
  ASSERT_EQ(ACFStartup(startupHost.Unknown()), AAX_SUCCESS);

  DescribeScope scope([](AAX_ICollection*) {
    AAX_ASSERT(false);
    return AAX_Result(AAX_SUCCESS);
  });
  SimHost quietHost;
  quietHost.mOffersServices = false;
  // The registering host offers no services, so the failed assertion in the description lands with
  // the startup host instead.
  EXPECT_EQ(quietHost.Register(), AAX_SUCCESS);
  EXPECT_TRUE(quietHost.Assertions().empty());
  EXPECT_EQ(startupHost.Assertions().size(), 1u);

  // ACFShutdown releases the startup host's services, so the next assertion is recorded nowhere
  // and the count stays at one.
  ASSERT_EQ(ACFShutdown(startupHost.Unknown()), AAX_SUCCESS);
  AAX_ASSERT(false);
  EXPECT_EQ(startupHost.Assertions().size(), 1u);
}

namespace {
// Bare subclasses with no overrides, so the tests see the base classes' own behaviour. Instances
// of them are also the live objects that ACFCanUnloadNow counts below.
class PlainParameters : public AAX_CEffectParameters
{};
class PlainGUI : public AAX_CEffectGUI
{};
} // namespace

TEST(AAXEntryPoints, VersionFactoriesComponentsAndUnloading)
{
  acfUInt64 version = 0;
  EXPECT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_SDK_VERSION);
  // A null out-pointer is refused rather than written through.
  EXPECT_EQ(ACFGetSDKVersion(nullptr), AAX_ERROR_NULL_OBJECT);

  SimHost host;
  // The out-pointer is first set to a non-null value, so the check below proves that
  // ACFRegisterComponent writes null into it.
  IACFComponentDefinition* pComponent = reinterpret_cast<IACFComponentDefinition*>(&host);
  EXPECT_EQ(ACFRegisterComponent(host.Unknown(), 0, &pComponent), AAX_SUCCESS);
  EXPECT_EQ(pComponent, nullptr);
  // The same idea applies to the class factory: no factory is offered, the call reports
  // AAX_ERROR_UNIMPLEMENTED and the out-pointer is cleared.
  void* pFactory = &host;
  EXPECT_EQ(ACFGetClassFactory(host.Unknown(), AAX_FourCC("abcd"), AAX_FourCC("efgh"), &pFactory),
            AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(pFactory, nullptr);

  // The library may be unloaded only when every object it made is gone.
  EXPECT_EQ(ACFCanUnloadNow(host.Unknown()), ACF_OK);
  // Each new object counts against unloading until its last reference goes; each starts with one
  // reference.
  AAX_IEffectParameters* pEffect = new PlainParameters();
  AAX_IEffectGUI* pGUI = new PlainGUI();
  EXPECT_EQ(ACFCanUnloadNow(host.Unknown()), ACF_FALSE);
  // After addRef the effect holds two references. Two releases bring it to 1 and then 0, yet
  // unloading stays refused while the editor object still lives.
  pEffect->AddRef();
  EXPECT_EQ(pEffect->Release(), 1u);
  EXPECT_EQ(pEffect->Release(), 0u);
  EXPECT_EQ(ACFCanUnloadNow(host.Unknown()), ACF_FALSE);
  EXPECT_EQ(pGUI->Release(), 0u);
  EXPECT_EQ(ACFCanUnloadNow(host.Unknown()), ACF_OK);
}

namespace {
// A described component that only carries stem formats, for instances of the plain base.
struct PlainComponent
{
  SimHost host;
  // The component descriptor takes the host declared just above. Members are constructed in
  // declaration order, so host must stay first.
  SimComponentDescriptor component{host};
  PlainComponent()
  {
    // Declares stereo in and out with a native process procedure that does nothing.
    AAX_IPropertyMap* pProperties = component.NewPropertyMap();
    pProperties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo);
    pProperties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
    component.AddProcessProc_Native([](void* const[], const void*) {}, pProperties);
  }
};
} // namespace

TEST(AAXCEffectParameters, InitializeNeedsAController)
{
  PlainParameters* pEffect = new PlainParameters();
  // Without a controller, Initialize refuses with AAX_ERROR_NULL_OBJECT. The effect is then
  // released by hand because no instance was built around it.
  EXPECT_EQ(pEffect->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  pEffect->Release();
}

TEST(AAXCEffectParameters, MasterBypassIsRegisteredAndRequestsGoThroughAutomation)
{
  PlainComponent setup;
  SimInstance instance(new PlainParameters(), setup.component);
  // Queue mode holds automation requests until DeliverRequests answers them.
  instance.mRequestMode = SimInstance::RequestMode::kQueue;
  ASSERT_EQ(instance.Initialize(48000.f), AAX_SUCCESS);
  // The plain base registers exactly one parameter, the master bypass, under
  // cDefaultMasterBypassID.
  EXPECT_EQ(instance.RegisteredParameters(), std::vector<std::string>{cDefaultMasterBypassID});

  // A request is only a request: the value changes when the host answers it.
  EXPECT_EQ(instance.Effect()->SetParameterNormalizedValue(cDefaultMasterBypassID, 1.0), AAX_SUCCESS);
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 0.0);
  instance.DeliverRequests();
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 1.0);
  EXPECT_EQ(instance.AutomationRequests(), std::vector<std::string>{"Set(MasterBypassID,1)"});

  AAX_CString text;
  // The bypass's normalized 1.0 reads back as "On". The text "Off" parses to 0.0, and any other
  // text is refused with AAX_ERROR_INVALID_STRING_CONVERSION.
  EXPECT_EQ(instance.Effect()->GetParameterValueString(cDefaultMasterBypassID, &text, 32), AAX_SUCCESS);
  EXPECT_STREQ(text.Get(), "On");
  double value = -1.0;
  EXPECT_EQ(instance.Effect()->GetParameterValueFromString(cDefaultMasterBypassID, &value, AAX_CString("Off")),
            AAX_SUCCESS);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(instance.Effect()->GetParameterValueFromString(cDefaultMasterBypassID, &value, AAX_CString("sideways")),
            AAX_ERROR_INVALID_STRING_CONVERSION);
}

TEST(AAXCEffectParameters, WithoutAutomationARequestAppliesAtOnce)
{
  PlainComponent setup;
  SimInstance instance(new PlainParameters(), setup.component);
  // With no automation interface offered, the request below is applied to the parameter at once,
  // without a DeliverRequests step.
  instance.mOffersAutomation = false;
  ASSERT_EQ(instance.Initialize(48000.f), AAX_SUCCESS);
  EXPECT_EQ(instance.Effect()->SetParameterNormalizedValue(cDefaultMasterBypassID, 1.0), AAX_SUCCESS);
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 1.0);
}

TEST(AAXCEffectParameters, UpdatesAreLimitedCountedAndCheckedForTheirId)
{
  PlainComponent setup;
  SimInstance instance(new PlainParameters(), setup.component);
  ASSERT_EQ(instance.Initialize(48000.f), AAX_SUCCESS);
  // Snapshot of the change counter, so the test counts only its own updates.
  const int32_t changesBefore = instance.NumberOfChanges();

  // Out-of-range updates are clamped: 7.0 gives 1.0 and -3.0 gives 0.0, while NaN leaves the
  // previous 1.0 in place. All three calls still count, so the counter rises by exactly 3.
  EXPECT_EQ(instance.UpdateParameter(cDefaultMasterBypassID, 7.0), AAX_SUCCESS);
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 1.0);
  EXPECT_EQ(instance.UpdateParameter(cDefaultMasterBypassID, NAN), AAX_SUCCESS);
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 1.0);
  EXPECT_EQ(instance.UpdateParameter(cDefaultMasterBypassID, -3.0), AAX_SUCCESS);
  EXPECT_EQ(instance.ParameterValue(cDefaultMasterBypassID), 0.0);
  EXPECT_EQ(instance.NumberOfChanges(), changesBefore + 3);

  // An unknown id is refused by update, by set and by index lookup, and adds no change. Index 1
  // has no parameter because only the bypass exists, at index 0.
  EXPECT_EQ(instance.UpdateParameter("nope", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(instance.Effect()->SetParameterNormalizedValue("nope", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(instance.NumberOfChanges(), changesBefore + 3);
  int32_t index = 0;
  EXPECT_EQ(instance.Effect()->GetParameterIndex("nope", &index), AAX_ERROR_INVALID_PARAMETER_ID);
  AAX_CString id;
  EXPECT_EQ(instance.Effect()->GetParameterIDFromIndex(1, &id), AAX_ERROR_INVALID_PARAMETER_INDEX);
}

TEST(AAXCEffectParameters, TheBaseHasNoChunks)
{
  PlainComponent setup;
  SimInstance instance(new PlainParameters(), setup.component);
  ASSERT_EQ(instance.Initialize(48000.f), AAX_SUCCESS);
  AAX_Result result = AAX_SUCCESS;
  // For the plain base, SaveChunk gives nothing, LoadChunk rejects any chunk id, and CompareChunk
  // reports a match.
  EXPECT_TRUE(instance.SaveChunk(&result).empty());
  const auto record = MakeChunkRecord(AAX_FourCC("abcd"), {1, 2, 3});
  EXPECT_EQ(instance.LoadChunk(record), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(instance.CompareChunk(record));
}
