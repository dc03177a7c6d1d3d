// The framework's AAX wrapper driven by the simulated host: the component-description routine, initialisation,
// parameter ids and host updates, the editor queue, the audio callback (long blocks, bypass, channel layouts),
// chunks and the editor object. The plug-in is a small recording one, so every call the framework makes shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "AAXSimHost.h"
#include "AAX_Exception.h"
#include "RecordingAAXPlug.h"

using namespace aaxsim;
using iplug::AAX_CIPlugParameters;
using iplug::AAX_SIPlugRenderInfo;
using iplug::AAX_SIPlugSetupInfo;

namespace {
// Builds the setup for one component: mono or stereo input, stereo output, and the recording
// plug-in's ids. The plug-in id differs by input format, and the transport node is requested.
AAX_SIPlugSetupInfo TestSetup(AAX_EStemFormat input)
{
  AAX_SIPlugSetupInfo setup;
  setup.mInputStemFormat = input;
  setup.mOutputStemFormat = AAX_eStemFormat_Stereo;
  setup.mManufacturerID = RecordingAAXPlug::kMfrID;
  setup.mProductID = RecordingAAXPlug::kUniqueID;
  setup.mPluginID = input == AAX_eStemFormat_Mono ? AAX_FourCC("TsF1") : AAX_FourCC("TsF2");
  setup.mNeedsTransport = true;
  return setup;
}

// An effect with a mono-in and a stereo-in component, described by the framework's routine.
struct TestEffect
{
  // The descriptor below takes this host, so the host must be declared first.
  SimHost host;
  SimEffectDescriptor effect{host};
  TestEffect()
  {
    // Component 0 is the mono-in description and component 1 the stereo-in one, in the order
    // StaticDescribe adds them.
    AAX_CIPlugParameters::StaticDescribe(&effect, TestSetup(AAX_eStemFormat_Mono));
    AAX_CIPlugParameters::StaticDescribe(&effect, TestSetup(AAX_eStemFormat_Stereo));
  }

  // An initialised instance of the recording plug-in in component 0 (mono in) or 1 (stereo in).
  std::unique_ptr<SimInstance> Instance(int component, RecordingAAXPlug*& pPlug, float sampleRate = 48000.f)
  {
    // The plug-in pointer is also handed back through pPlug, so the test can inspect the plug-in
    // that the instance runs.
    pPlug = new RecordingAAXPlug();
    auto instance = std::make_unique<SimInstance>(pPlug, *effect.Components().at(static_cast<size_t>(component)));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed initialisation still returns the instance.
    EXPECT_EQ(instance->Initialize(sampleRate), AAX_SUCCESS);
    return instance;
  }
};

// The product and the sum are rounded one at a time, also where a compiler would fuse them (clang contracts
// a * b + c within an expression by default, and folds it at compile time with one rounding): every call gives the
// same samples whether it runs or is folded.
std::vector<float> Ramp(int n, float start = 0.f)
{
  std::vector<float> ramp(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    // For example, i = 3 gives offset 0.003f, and the sample becomes start + 0.003f.
    const float offset = 0.001f * static_cast<float>(i);
    ramp[static_cast<size_t>(i)] = start + offset;
  }
  return ramp;
}

// Renders one block of n frames through the instance; inputs are ramps (the second offset by 1).
std::vector<std::vector<float>> RenderRamp(SimInstance& instance, int n)
{
  std::vector<std::vector<float>> inputs;
  // Channel c's ramp starts at c. Channel 0 runs 0, 0.001, 0.002, … and channel 1 runs 1, 1.001,
  // 1.002, ….
  for (int c = 0; c < instance.NumInputs(); ++c)
    inputs.push_back(Ramp(n, static_cast<float>(c)));
  // One empty vector per output, which Render sizes and fills to the block length.
  std::vector<std::vector<float>> outputs(static_cast<size_t>(instance.NumOutputs()));
  instance.Render(inputs, outputs);
  return outputs;
}
} // namespace

// For a mono-in component the description puts audio in, audio out and buffer length at the
// matching render-info members. It declares no meters, aux output stems or side chain.
TEST(AAXDescribeComponent, DeclaresTheContextPropertiesAndProcedure)
{
  SimHost host;
  SimEffectDescriptor effect(host);
  AAX_SIPlugSetupInfo setup = TestSetup(AAX_eStemFormat_Mono);
  setup.mAudiosuiteID = AAX_FourCC("TsA1");
  ASSERT_EQ(AAX_CIPlugParameters::StaticDescribe(&effect, setup), AAX_SUCCESS);
  ASSERT_EQ(effect.Components().size(), 1u);
  const SimComponentDescriptor& comp = *effect.Components()[0];

  // Each expected index is the field index of the AAX_SIPlugRenderInfo member that the render
  // callback reads.
  EXPECT_EQ(comp.FieldsOf(Field::kAudioIn).at(0).index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioInputs));
  EXPECT_EQ(comp.FieldsOf(Field::kAudioOut).at(0).index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs));
  EXPECT_EQ(comp.FieldsOf(Field::kBufferLength).at(0).index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumSamples));
  EXPECT_TRUE(comp.FieldsOf(Field::kMeters).empty());
  EXPECT_TRUE(comp.FieldsOf(Field::kAuxOutputStem).empty());
  EXPECT_TRUE(comp.FieldsOf(Field::kSideChain).empty());

  // The only node is the transport; every MIDI slot is 4 bytes of private data.
  const auto nodes = comp.FieldsOf(Field::kMIDINode);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mTransportNode));
  EXPECT_EQ(nodes[0].nodeType, AAX_eMIDINodeType_Transport);
  EXPECT_EQ(nodes[0].name, "Transport");
  EXPECT_EQ(nodes[0].mask, 0xFFFFu);
  std::vector<AAX_CFieldIndex> emptySlots;
  AAX_CFieldIndex privateDataIndex = -1;
  // Private-data fields are told apart by size. The 4-byte ones are placeholders for MIDI slots
  // not in use, and the one sized as AAX_SIPlugPrivateData is the plug-in's own.
  for (const auto& field : comp.FieldsOf(Field::kPrivateData))
  {
    if (field.dataSize == 4)
      emptySlots.push_back(field.index);
    else if (field.dataSize == static_cast<int32_t>(sizeof(iplug::AAX_SIPlugPrivateData)))
      privateDataIndex = field.index;
  }
  // With only the transport on, the global, input and output node slots and every additional MIDI
  // slot remain placeholders, in field order.
  std::vector<AAX_CFieldIndex> expectedSlots = {AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mGlobalNode),
                                                AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mInputNode),
                                                AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mOutputNode)};
  // Additional slots occupy consecutive field indices starting at mAdditionalInputMIDINodes, one
  // per slot.
  for (int i = 0; i < iplug::kMaxAdditionalMIDINodes; ++i)
    expectedSlots.push_back(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAdditionalInputMIDINodes) + i);
  EXPECT_EQ(emptySlots, expectedSlots);
  EXPECT_EQ(privateDataIndex, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData));

  ASSERT_NE(comp.ProcessProc(), nullptr);
  ASSERT_NE(comp.ProcProperties(), nullptr);
  // Expected procedure properties: ids taken from the setup, the stem formats, bypass supported,
  // and a latency contribution of 0 at description time.
  const std::map<AAX_EProperty, AAX_CPropertyValue> expectedProperties = {
    {AAX_eProperty_ManufacturerID, RecordingAAXPlug::kMfrID},
    {AAX_eProperty_ProductID, RecordingAAXPlug::kUniqueID},
    {AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(AAX_FourCC("TsF1"))},
    {AAX_eProperty_PlugInID_AudioSuite, static_cast<AAX_CPropertyValue>(AAX_FourCC("TsA1"))},
    {AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono},
    {AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo},
    {AAX_eProperty_CanBypass, 1},
    {AAX_eProperty_LatencyContribution, 0},
  };
  EXPECT_EQ(comp.ProcProperties()->Values(), expectedProperties);
}

// With input MIDI on and two additional nodes, three nodes are declared in field order. First
// comes the input node with its name and mask, then the first two additional slots.
TEST(AAXDescribeComponent, NodesThatAreOnAreDeclaredAsNodes)
{
  SimHost host;
  SimEffectDescriptor effect(host);
  AAX_SIPlugSetupInfo setup = TestSetup(AAX_eStemFormat_Stereo);
  setup.mNeedsInputMIDI = true;
  setup.mInputMIDINodeName = "In";
  setup.mInputMIDIChannelMask = 1;
  setup.mNumAdditionalInputMIDINodes = 2;
  // Transport is turned off here, so it must not appear among the nodes.
  setup.mNeedsTransport = false;
  ASSERT_EQ(AAX_CIPlugParameters::StaticDescribe(&effect, setup), AAX_SUCCESS);
  const auto nodes = effect.Components().at(0)->FieldsOf(Field::kMIDINode);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mInputNode));
  EXPECT_EQ(nodes[0].name, "In");
  EXPECT_EQ(nodes[0].mask, 1u);
  EXPECT_EQ(nodes[1].index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAdditionalInputMIDINodes));
  EXPECT_EQ(nodes[2].index, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAdditionalInputMIDINodes) + 1);
  EXPECT_EQ(effect.Components()[0]->FieldsOf(Field::kPrivateData).size(),
            2u + 13u + 1u); // global, output, 13 slots, the plug-in's
}

// Each listed host call is made to fail in turn. The description must throw
// AAX::Exception::ResultError carrying the failing code, with a null object turning into
// AAX_ERROR_NULL_OBJECT.
TEST(AAXDescribeComponent, AFailingHostCallRaisesTheResultError)
{
  struct Case
  {
    const char* call;
    Fault fault;
    AAX_Result expected;
  };
  const Case cases[] = {
    {"EffectDescriptor.NewComponentDescriptor", Fault::Null(), AAX_ERROR_NULL_OBJECT},
    {"ComponentDescriptor.AddMIDINode", Fault::Result(-20001), -20001},
    {"ComponentDescriptor.NewPropertyMap", Fault::Null(), AAX_ERROR_NULL_OBJECT},
    {"PropertyMap.AddProperty", Fault::Result(-20009), -20009},
    {"EffectDescriptor.AddComponent", Fault::Result(-20011), -20011},
  };
  for (const auto& c : cases)
  {
    SimHost host;
    SimEffectDescriptor effect(host);
    // Injects the case's Fault on the named call. A fresh host per case keeps one case's fault
    // from reaching the next.
    host.Faults().Add(c.call, 1, c.fault);
    try
    {
      AAX_CIPlugParameters::StaticDescribe(&effect, TestSetup(AAX_eStemFormat_Mono));
      // Reached only if StaticDescribe returned without throwing.
      ADD_FAILURE() << c.call << ": no result error";
    }
    catch (const AAX::Exception::ResultError& error)
    {
      EXPECT_EQ(error.Result(), c.expected) << c.call;
    }
    // Even a failure at the last step, AddComponent, must leave the effect without any component.
    EXPECT_TRUE(effect.Components().empty()) << c.call;
  }
}

TEST(AAXWrapper, InitialisationDeclaresParametersTakesTheRateAndResetsOnce)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug, 88200.f);

  // Ids are the bypass first, then the plug-in's parameters named "1" to "3", one per index.
  EXPECT_EQ(instance->RegisteredParameters(), (std::vector<std::string>{cDefaultMasterBypassID, "1", "2", "3"}));
  AAX_CString name;
  ASSERT_EQ(instance->Effect()->GetParameterName("3", &name), AAX_SUCCESS);
  EXPECT_STREQ(name.Get(), "Freq");
  int32_t steps = 0;
  ASSERT_EQ(instance->Effect()->GetParameterNumberOfSteps("2", &steps), AAX_SUCCESS);
  // The switch has two steps, and the gain's default sits at normalized 0.5.
  EXPECT_EQ(steps, 2);
  double normalizedDefault = 0.0;
  ASSERT_EQ(instance->Effect()->GetParameterDefaultNormalizedValue("1", &normalizedDefault), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(normalizedDefault, 0.5);

  // Reset once, at the host's rate and the stored block size; no parameter report, no activation.
  EXPECT_EQ(pPlug->Sequence(), "reset");
  const auto resets = pPlug->Events("reset");
  EXPECT_EQ(resets[0].sampleRate, 88200.0);
  EXPECT_EQ(resets[0].blockSize, 512);
  // The latency is reported exactly once, as kLatency.
  EXPECT_EQ(instance->LatencyReports(), std::vector<int32_t>{RecordingAAXPlug::kLatency});
}

TEST(AAXWrapper, ParametersAreNamedByIndexPlusOneInDecimal)
{
  RecordingAAXPlug* pPlug = new RecordingAAXPlug();
  // Only the plain decimal text of a valid index plus one maps: "1" gives 0 and "3" gives 2. "4"
  // is past the last parameter, and "0", a leading zero, a sign, a space, trailing text, the empty
  // string and the bypass id all give -1.
  const std::pair<const char*, int> cases[] = {{"1", 0},   {"3", 2},   {"4", -1},  {"0", -1}, {"01", -1},
                                               {"+1", -1}, {" 1", -1}, {"1x", -1}, {"", -1},  {"MasterBypassID", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(pPlug->GetParamIdxFromID(c.first), c.second) << '"' << c.first << '"';
  // Null id text also gives -1.
  EXPECT_EQ(pPlug->GetParamIdxFromID(nullptr), -1);
  // The reverse direction: index 2 is named "3".
  EXPECT_STREQ(pPlug->GetParamIDText(2), "3");
  // Released by hand, as this plug-in was never given to an instance.
  pPlug->Release();
}

TEST(AAXWrapper, AHostUpdateRunsTheHandlerAtOnceOnTheHostsThreadAndQueuesItForTheEditor)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  pPlug->ClearEvents();

  std::thread::id hostThread;
  // The updates are made on a separate thread, so the test can prove the handler ran on that very
  // thread.
  std::thread host([&] {
    hostThread = std::this_thread::get_id();
    EXPECT_EQ(instance->UpdateParameter("2", 0.6), AAX_SUCCESS); // a switch: 0.6 is its second state
    EXPECT_EQ(instance->UpdateParameter("1", 0.75), AAX_SUCCESS);
  });
  host.join();

  const auto changes = pPlug->Events("change");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].idx, RecordingAAXPlug::kSwitch);
  // The switch reports state 1.0, and the gain's normalized 0.75 becomes plain 6.0.
  EXPECT_EQ(changes[0].value, 1.0);
  EXPECT_EQ(changes[0].thread, hostThread);
  EXPECT_EQ(changes[1].idx, RecordingAAXPlug::kGain);
  EXPECT_DOUBLE_EQ(changes[1].value, 6.0);
  EXPECT_EQ(instance->ParameterValue("2"), 1.0); // the host's copy follows the switch's state
  // No editor reaction yet, because these updates wait in the editor queue until the next idle
  // call.
  EXPECT_TRUE(pPlug->Events("ui").empty());

  // The editor's timer brings the editor up to date on its own thread.
  std::thread::id uiThread;
  // OnIdle from a second thread drains the queue in arrival order, switch then gain, running both
  // reactions on that thread.
  std::thread ui([&] {
    uiThread = std::this_thread::get_id();
    pPlug->OnIdle();
  });
  ui.join();
  const auto reactions = pPlug->Events("ui");
  ASSERT_EQ(reactions.size(), 2u);
  EXPECT_EQ(reactions[0].idx, RecordingAAXPlug::kSwitch);
  EXPECT_EQ(reactions[1].idx, RecordingAAXPlug::kGain);
  EXPECT_EQ(reactions[0].thread, uiThread);
  // The queue is empty after draining, so a second idle call adds no reaction.
  pPlug->OnIdle();
  EXPECT_EQ(pPlug->Events("ui").size(), 2u);
}

TEST(AAXWrapper, AnOverflowingEditorQueueRefreshesEveryParameterOnce)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  // Sends kEditorQueueSize + 100 updates to "1", more than the queue holds, so it overflows.
  for (int i = 0; i < iplug::IPlugAAX::kEditorQueueSize + 100; ++i)
    instance->UpdateParameter("1", (i % 100) / 100.0);
  instance->UpdateParameter("3", 1.0);
  pPlug->ClearEvents();

  // After an overflow, idle gives exactly one reaction per parameter, in index order 0, 1, 2, each
  // with its current value. "3" at normalized 1.0 therefore shows as 20000.
  pPlug->OnIdle();
  const auto reactions = pPlug->Events("ui");
  ASSERT_EQ(reactions.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(reactions[static_cast<size_t>(i)].idx, i);
  EXPECT_EQ(reactions[2].value, 20000.0);
  pPlug->OnIdle();
  // The refresh clears the overflow state, so the next idle call is empty.
  EXPECT_EQ(pPlug->Events("ui").size(), 3u);
}

TEST(AAXWrapper, AnEditorEditIsAnEditGestureForTheHostWhoseAnswerRunsTheHandlerAgain)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  pPlug->ClearEvents();

  // Begin, Send and End from the editor become Touch, Set and Release on id "3". The normalized 0
  // sent here is plain 20.0 for Freq.
  pPlug->BeginInformHostOfParamChangeFromUI(RecordingAAXPlug::kFreq);
  pPlug->SendParameterValueFromUI(RecordingAAXPlug::kFreq, 0.0);
  pPlug->EndInformHostOfParamChangeFromUI(RecordingAAXPlug::kFreq);

  EXPECT_EQ(instance->AutomationRequests(), (std::vector<std::string>{"Touch(3)", "Set(3,0)", "Release(3)"}));
  const auto changes = pPlug->Events("change");
  ASSERT_EQ(changes.size(), 2u); // the editor's own call, then the host's update answering the request
  // Both calls carry 20.0: the editor's own call and the host's answer to the Set request.
  EXPECT_EQ(changes[0].value, 20.0);
  EXPECT_EQ(changes[1].value, 20.0);
}

TEST(AAXWrapper, ALongerBlockResetsBeforeItIsProcessedAtTheSameRate)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug, 44100.f);
  pPlug->ClearEvents();

  // The block size starts at 512, so 256 and 512 pass without a reset. 513 exceeds it and resets
  // first, while 100 and the second 513 fit. 1024 resets again, so a reset comes only when a block
  // is longer than any before.
  for (const int n : {256, 512, 513, 100, 513, 1024})
    RenderRamp(*instance, n);

  EXPECT_EQ(pPlug->Sequence(), "block block reset block block block reset block");
  const auto resets = pPlug->Events("reset");
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0].blockSize, 513);
  EXPECT_EQ(resets[1].blockSize, 1024);
  EXPECT_EQ(resets[0].sampleRate, 44100.0);
  EXPECT_EQ(resets[1].sampleRate, 44100.0);
  // Rendering triggers no activation and applies no parameter change.
  EXPECT_TRUE(pPlug->Events("activate").empty());
  EXPECT_TRUE(pPlug->Events("change").empty()); // the callback applies no parameter changes
}

TEST(AAXWrapper, BlocksReachTheProcessorWholeAndConvertedBothWays)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  pPlug->ClearEvents();

  // 700 stereo frames reach the processor as one call, and each output is exactly twice its input.
  const auto outputs = RenderRamp(*instance, 700);
  const auto blocks = pPlug->Events("block");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].frames, 700);
  EXPECT_TRUE(blocks[0].stereoIn);
  const auto left = Ramp(700, 0.f);
  const auto right = Ramp(700, 1.f);
  for (size_t i = 0; i < 700; ++i)
  {
    // Exact equality holds because Ramp gives the same floats however it is evaluated, and
    // doubling a float is exact.
    ASSERT_EQ(outputs[0][i], 2.f * left[i]);
    ASSERT_EQ(outputs[1][i], 2.f * right[i]);
  }

  // Beyond the conversion buffers a block is processed in pieces, still without allocating.
  pPlug->ClearEvents();
  // kMaxConversionFrames + 904 frames give one reset for the new longest block. The block is then
  // cut into a piece of kMaxConversionFrames and a piece of 904.
  RenderRamp(*instance, iplug::IPlugAAX::kMaxConversionFrames + 904);
  EXPECT_EQ(pPlug->Sequence(), "reset block block");
  EXPECT_EQ(pPlug->Events("block")[0].frames, iplug::IPlugAAX::kMaxConversionFrames);
  EXPECT_EQ(pPlug->Events("block")[1].frames, 904);
}

// The master bypass does not stop the plug-in: its blocks keep coming, marked bypassed, and the plug-in renders
// the bypassed output itself (this one copies its mono input to both outputs).
TEST(AAXWrapper, HostBypassKeepsThePlugInProcessingAndTellsIt)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  // Component 0, the mono-in one.
  auto instance = test.Instance(0, pPlug);
  ASSERT_EQ(instance->NumInputs(), 1);
  RenderRamp(*instance, 64);
  // A mono input is reported as not stereo, and the block is not bypassed.
  EXPECT_FALSE(pPlug->Events("block").at(0).stereoIn);
  EXPECT_FALSE(pPlug->Events("block").at(0).bypassed);

  ASSERT_EQ(instance->SetHostBypass(true), AAX_SUCCESS);
  pPlug->ClearEvents();
  // While bypassed, the 300-frame block is still processed once, and both outputs carry a copy of
  // the mono ramp.
  const auto outputs = RenderRamp(*instance, 300);
  ASSERT_EQ(pPlug->Events("block").size(), 1u);
  EXPECT_TRUE(pPlug->Events("block")[0].bypassed);
  EXPECT_EQ(pPlug->Events("block")[0].frames, 300);
  EXPECT_EQ(outputs[0], Ramp(300));
  EXPECT_EQ(outputs[1], Ramp(300));

  // Clearing the bypass returns blocks to the unbypassed state.
  ASSERT_EQ(instance->SetHostBypass(false), AAX_SUCCESS);
  pPlug->ClearEvents();
  RenderRamp(*instance, 16);
  ASSERT_EQ(pPlug->Events("block").size(), 1u);
  EXPECT_FALSE(pPlug->Events("block")[0].bypassed);
}

TEST(AAXWrapper, AZeroLengthBlockWritesNothing)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  float left = 5.f, right = 6.f;
  const float* in[2] = {&left, &right};
  float outL = 7.f, outR = 8.f;
  float* out[2] = {&outL, &outR};
  // A zero-frame render must leave the output samples at 7 and 8.
  instance->Render(in, out, 0);
  EXPECT_EQ(outL, 7.f);
  EXPECT_EQ(outR, 8.f);
}

namespace {
// Packs doubles into bytes in native byte order, because chunk data is compared byte for byte
// against it.
std::vector<uint8_t> Doubles(std::initializer_list<double> values)
{
  std::vector<uint8_t> bytes(values.size() * sizeof(double));
  size_t pos = 0;
  for (double v : values)
  {
    std::memcpy(bytes.data() + pos, &v, sizeof(double));
    pos += sizeof(double);
  }
  return bytes;
}
} // namespace

// The plug-in offers exactly one chunk, whose id is kUniqueID.
TEST(AAXWrapperChunks, OneChunkNamedByThePlugInCode)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  AAX_IEffectParameters& effect = *instance->Effect();

  int32_t count = 0;
  EXPECT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  AAX_CTypeID id = 99;
  EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, static_cast<AAX_CTypeID>(RecordingAAXPlug::kUniqueID));
  // Indices 1 and -1 are out of range: each gives the error and clears the id to 0.
  for (const int32_t index : {1, -1})
  {
    id = 99;
    EXPECT_EQ(effect.GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
  }
  uint32_t size = 99;
  EXPECT_EQ(effect.GetChunkSize(RecordingAAXPlug::kUniqueID, &size), AAX_SUCCESS);
  // 24 bytes is three doubles of 8 bytes, one per parameter.
  EXPECT_EQ(size, 24u);
  // An unknown id gives the error and sets the size to 0.
  EXPECT_EQ(effect.GetChunkSize(AAX_FourCC("xxxx"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  // Null out-pointers are refused with AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(effect.GetChunk(RecordingAAXPlug::kUniqueID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect.GetNumberOfChunks(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AAXWrapperChunks, GetFillsSizeAndDataAndLeavesTheHostsHeader)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  // The gain at normalized 1.0 is plain 12.0, while the switch stays at 0 and Freq at its default
  // of 1000, matching the data checked below.
  instance->UpdateParameter("1", 1.0);

  const auto record = instance->SaveChunk();
  const AAX_SPlugInChunkHeader header = ChunkHeader(record);
  // fSize is the 24 data bytes. The plug-in id is the one for "TsF2" because component 1 is the
  // stereo-in one. The name the host wrote stays in place.
  EXPECT_EQ(header.fSize, 24);
  EXPECT_EQ(header.fVersion, 1);
  EXPECT_EQ(header.fManufacturerID, static_cast<AAX_CTypeID>(RecordingAAXPlug::kMfrID));
  EXPECT_EQ(header.fPlugInID, AAX_FourCC("TsF2"));
  EXPECT_STREQ(reinterpret_cast<const char*>(header.fName), "SimHost");
  EXPECT_EQ(ChunkData(record), Doubles({12.0, 0.0, 1000.0}));

  // Asking for an unknown chunk id fails and writes 0 into the header's size.
  std::vector<uint8_t> other = MakeChunkRecord(AAX_FourCC("xxxx"), {});
  EXPECT_EQ(instance->Effect()->GetChunk(AAX_FourCC("xxxx"), reinterpret_cast<AAX_SPlugInChunk*>(other.data())),
            AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(ChunkHeader(other).fSize, 0);
}

TEST(AAXWrapperChunks, SetAppliesTheBlockThenTellsTheHostAndTheEditor)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  // Queue mode records automation requests without answering them, so the sequence shows only the
  // chunk's own calls.
  instance->mRequestMode = SimInstance::RequestMode::kQueue;
  pPlug->ClearEvents();
  const int32_t changesBefore = instance->NumberOfChanges();

  // -3.0 lies inside the gain's range, 0.7 becomes the switch's state 1, and 50000 is clamped to
  // Freq's top of 20000.
  const auto record = MakeChunkRecord(RecordingAAXPlug::kUniqueID, Doubles({-3.0, 0.7, 50000.0}));
  ASSERT_EQ(instance->LoadChunk(record), AAX_SUCCESS);
  EXPECT_EQ(pPlug->GetParam(0)->Value(), -3.0);
  EXPECT_EQ(pPlug->GetParam(1)->Value(), 1.0);
  EXPECT_EQ(pPlug->GetParam(2)->Value(), 20000.0);
  // Handler then reaction per parameter, then the editor is brought up to date (the reaction once more).
  EXPECT_EQ(pPlug->Sequence(), "change ui change ui change ui ui ui ui");
  const auto requests = instance->AutomationRequests();
  ASSERT_EQ(requests.size(), 3u);
  // Requests carry normalized values. Gain 0.75 gave 6.0 and 1.0 gave 12.0, a linear range in
  // which -3.0 sits at 0.375. The switch and Freq are both at normalized 1.
  EXPECT_EQ(requests[0], "Set(1,0.375)");
  EXPECT_EQ(requests[1], "Set(2,1)");
  EXPECT_EQ(requests[2], "Set(3,1)");
  // The whole chunk counts as a single change, however many parameters it sets.
  EXPECT_EQ(instance->NumberOfChanges(), changesBefore + 1);

  pPlug->ClearEvents();
  // A foreign chunk id is refused and nothing is applied: the gain stays -3.0 and no event is
  // recorded.
  const auto foreign = MakeChunkRecord(AAX_FourCC("xxxx"), Doubles({1.0, 0.0, 30.0}));
  EXPECT_EQ(instance->LoadChunk(foreign), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(pPlug->GetParam(0)->Value(), -3.0);
  EXPECT_EQ(pPlug->Sequence(), "");
  EXPECT_EQ(instance->Effect()->SetChunk(RecordingAAXPlug::kUniqueID, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AAXWrapperChunks, CompareAllowsDifferencesBelowAFloatsResolution)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  struct Case
  {
    AAX_CTypeID id;
    std::vector<uint8_t> data;
    bool equal;
  };
  // The stored state is gain 0, switch 0 and Freq 1000. A gain of 0.000001 compares equal but 0.1
  // does not, a switch of 1 differs, trailing bytes are ignored, 16 bytes are too short, and NaN
  // never matches. A foreign id compares as equal.
  const Case cases[] = {
    {RecordingAAXPlug::kUniqueID, Doubles({0.0, 0.0, 1000.0}), true},
    {RecordingAAXPlug::kUniqueID, Doubles({0.000001, 0.0, 1000.0}), true},
    {RecordingAAXPlug::kUniqueID, Doubles({0.1, 0.0, 1000.0}), false},
    {RecordingAAXPlug::kUniqueID, Doubles({0.0, 1.0, 1000.0}), false},
    {RecordingAAXPlug::kUniqueID, Doubles({0.0, 0.0, 1000.0, 5.0}), true}, // bytes after the values are ignored
    {RecordingAAXPlug::kUniqueID, Doubles({0.0, 0.0}), false},             // too short to hold every value
    {RecordingAAXPlug::kUniqueID, Doubles({NAN, 0.0, 1000.0}), false},
    {AAX_FourCC("xxxx"), Doubles({5.0, 1.0, 30.0}), true}, // not ours
  };
  for (const auto& c : cases)
  {
    // result starts at -1 so the check below proves CompareChunk writes success in every case.
    AAX_Result result = -1;
    EXPECT_EQ(instance->CompareChunk(MakeChunkRecord(c.id, c.data), &result), c.equal)
      << FourCCText(c.id) << " " << c.data.size();
    EXPECT_EQ(result, AAX_SUCCESS);
  }
}

TEST(AAXWrapperEditor, TheEditorObjectFindsItsPlugInOnceConnected)
{
  TestEffect test;
  RecordingAAXPlug* pPlug = nullptr;
  auto instance = test.Instance(1, pPlug);
  SimEditor editor([]() -> AAX_IEffectGUI* { return new iplug::AAX_CEffectGUI_IPLUG(); }, *instance);
  auto* pGUI = static_cast<iplug::AAX_CEffectGUI_IPLUG*>(editor.GUI());
  // Until Connect, the editor object has no plug-in.
  EXPECT_EQ(pGUI->GetPlug(), nullptr);
  ASSERT_EQ(editor.Connect(), AAX_SUCCESS);
  EXPECT_EQ(pGUI->GetPlug(), pPlug);

  AAX_Point size;
  ASSERT_EQ(pGUI->GetViewSize(&size), AAX_SUCCESS);
  // The view size is 450 by 310.
  EXPECT_EQ(size.horz, 450.f);
  EXPECT_EQ(size.vert, 310.f);

  int window = 0;
  SimViewContainer container(instance->Log());
  container.mWindow = &window;
  pPlug->ClearEvents();
  // Setting a container opens the editor exactly once.
  pGUI->SetViewContainer(&container);
  EXPECT_EQ(pPlug->Sequence(), "open");

  // A click on a control is offered to the host first, naming the parameter by its id text.
  EXPECT_FALSE(pPlug->OfferParamMouseDownToHost(1, AAX_eModifiers_Option));
  container.mHandlesClicks = true;
  // Once the container handles clicks, index 2 goes as "3" and the offer returns true.
  EXPECT_TRUE(pPlug->OfferParamMouseDownToHost(2, 0));
  const auto clicks = instance->Log().Of("ViewContainer.HandleParameterMouseDown");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].args, "\"2\",0x4");
  EXPECT_EQ(clicks[1].args, "\"3\",0x0");

  // Removing the container closes the editor, and a later offer returns false.
  pGUI->SetViewContainer(nullptr);
  EXPECT_EQ(pPlug->Sequence(), "open close");
  EXPECT_FALSE(pPlug->OfferParamMouseDownToHost(0, 0));

  // The host's periodic call brings the editor up to date with the host's updates.
  pPlug->ClearEvents();
  // The update still runs the handler at once. The editor's reaction waits for TimerWakeup.
  instance->UpdateParameter("2", 1.0);
  EXPECT_EQ(pPlug->Sequence(), "change");
  ASSERT_EQ(pGUI->TimerWakeup(), AAX_SUCCESS);
  EXPECT_EQ(pPlug->Sequence(), "change ui");
}
