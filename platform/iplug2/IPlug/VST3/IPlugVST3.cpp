#include "IPlugVST3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#if defined(IPLUG_EDITOR)
  #include "IPlugVST3_View.h"
#endif

using namespace Steinberg;
namespace Vst = Steinberg::Vst;

BEGIN_IPLUG_NAMESPACE

namespace {
// Builds with KELVO_THREAD_ASSERTS (debug and sanitizer builds) check the thread contract: state and set-up calls
// never come from inside process(). A breach is reported and ends the process, whatever NDEBUG says.
#if defined(KELVO_THREAD_ASSERTS)
thread_local bool tInProcess = false;
struct ProcessScope
{
  ProcessScope() { tInProcess = true; }
  ~ProcessScope() { tInProcess = false; }
};
[[noreturn]] void ThreadContractBroken(const char* function)
{
  std::fprintf(stderr, "IPlugVST3::%s called from the audio callback\n", function);
  std::abort();
}
  #define IPLUG_ASSERT_NOT_AUDIO_THREAD() (tInProcess ? ThreadContractBroken(__func__) : (void)0)
  #define IPLUG_PROCESS_SCOPE() ProcessScope processScope
#else
  #define IPLUG_ASSERT_NOT_AUDIO_THREAD() ((void)0)
  #define IPLUG_PROCESS_SCOPE() ((void)0)
#endif

constexpr int kStateFlagSize = 4;           // the host bypass flag after the parameter block, a 32-bit integer
constexpr double kLowestSampleRate = 1000.; // below this no host runs; the engine's buffers would vanish

// Host streams may move fewer bytes per call than asked (a legal answer); these loop until the whole count
// has moved. A call that fails or moves nothing ends the loop: a stream at its end, or a broken one.
int32 ReadFully(IBStream& stream, void* buffer, int32 numBytes)
{
  auto* p = static_cast<uint8*>(buffer);
  int32 done = 0;
  while (done < numBytes)
  {
    int32 n = 0;
    if (stream.read(p + done, numBytes - done, &n) != kResultOk || n <= 0)
      break;
    done += std::min(n, numBytes - done);
  }
  return done;
}

bool WriteFully(IBStream& stream, const void* buffer, int32 numBytes)
{
  auto* p = static_cast<uint8*>(const_cast<void*>(buffer));
  int32 done = 0;
  while (done < numBytes)
  {
    int32 n = 0;
    if (stream.write(p + done, numBytes - done, &n) != kResultOk || n <= 0)
      return false;
    done += std::min(n, numBytes - done);
  }
  return true;
}

Vst::SpeakerArrangement ArrangementFor(int nChans)
{
  return nChans == 1 ? Vst::SpeakerArr::kMono
                     : (nChans == 2 ? Vst::SpeakerArr::kStereo : (Vst::SpeakerArrangement(1) << nChans) - 1);
}
} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
: IPlugAPIBase(config, kAPIVST3), IPlugVST3ProcessorBase(config, *this)
{}

IPlugVST3::~IPlugVST3() = default;

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  if (componentHandler)
    componentHandler->beginEdit(static_cast<Vst::ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (componentHandler)
    componentHandler->performEdit(static_cast<Vst::ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (componentHandler)
    componentHandler->endEdit(static_cast<Vst::ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfPresetChange()
{
  if (componentHandler)
    componentHandler->restartComponent(Vst::kParamValuesChanged);
}

void IPlugVST3::SetLatency(int samples)
{
  IPlugProcessor::SetLatency(samples);
  if (componentHandler)
    componentHandler->restartComponent(Vst::kLatencyChanged);
}

// The buses are the first input and output bus of the widest channel configuration ("2-2": a stereo
// input and a stereo output) until the host arranges them otherwise. Initialisation ends by reporting
// every parameter to the plug-in.
tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;

  const int nIn = MaxNChannels(kInput);
  const int nOut = MaxNChannels(kOutput);
  if (nIn > 0)
    addAudioInput("Input", ArrangementFor(nIn));
  if (nOut > 0)
    addAudioOutput("Output", ArrangementFor(nOut));
  SetChannelConnections(kInput, 0, nIn, true);
  SetChannelConnections(kOutput, 0, nOut, true);

  IPlugVST3ControllerBase::Initialize(this, parameters);
  OnParamReset(kReset);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  mBypassParameter = nullptr;
  mPresetParameter = nullptr;
  return SingleComponentEffect::terminate();
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  OnActivate(state != 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  if (!state)
    return kInvalidArgument;
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return kResultFalse;
  const int32 bypassed = GetBypassed() ? 1 : 0;
  chunk.Put(&bypassed);

  // A host stream that cannot take the whole state is reported, not mistaken for a saved state.
  return WriteFully(*state, chunk.GetData(), chunk.Size()) ? kResultOk : kResultFalse;
}

// Reads exactly the state's bytes, sequentially: the parameter block, then the host bypass flag. Nothing
// needs seek or tell, so streams that cannot position work, and the bytes after the state stay unread for
// the host. A state that cannot be read whole is refused before anything is applied, so that a refused
// restore leaves the processor, the controller and the editor as they were.
tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  if (!state)
    return kInvalidArgument;

  IByteChunk current;
  SerializeState(current);
  const int blockSize = current.Size();
  IByteChunk chunk;
  chunk.Resize(blockSize + kStateFlagSize);
  if (ReadFully(*state, chunk.GetData(), chunk.Size()) != chunk.Size())
    return kResultFalse;

  int32 flag = 0;
  if (chunk.Get(&flag, blockSize) < 0)
    return kResultFalse;
  chunk.Resize(blockSize);
  UnserializeState(chunk, 0); // a whole block: every parameter takes its stored value

  // The flag is the processor's bypass state as well as the controller's switch.
  SetBypassed(flag != 0);
  if (mBypassParameter)
    mBypassParameter->setNormalized(flag != 0 ? 1. : 0.);
  OnRestoreState();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  if (numIns != getAudioBusCount(Vst::kInput) || numOuts != getAudioBusCount(Vst::kOutput))
    return kResultFalse;
  if (!SetBusArrangements(inputs, numIns, outputs, numOuts))
    return kResultFalse;
  getAudioBus(Vst::kInput, 0)->arrangement = inputs[0];
  getAudioBus(Vst::kOutput, 0)->arrangement = outputs[0];
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return CanProcessSampleSize(symbolicSampleSize) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(GetLatency(), 0)); }

tresult PLUGIN_API IPlugVST3::setupProcessing(Vst::ProcessSetup& setup)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  if (!CanProcessSampleSize(setup.symbolicSampleSize))
    return kResultFalse;
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate < kLowestSampleRate)
    return kInvalidArgument;
  processSetup = setup;
  SetupProcessing(setup);
  OnReset();
  SetProcessingReady();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  IPLUG_ASSERT_NOT_AUDIO_THREAD();
  if (!state)
    OnReset();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::process(Vst::ProcessData& data)
{
  IPLUG_PROCESS_SCOPE();
  // A host that processes before a completed set-up gets silence and a failure instead of a plug-in
  // running on buffers that were never sized for its rate.
  if (!IsProcessingReady())
  {
    SilenceOutputs(data);
    return kNotInitialized;
  }
  ProcessParameterChanges(data);
  ProcessAudio(data);
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::getTailSamples() { return static_cast<uint32>(std::max(GetTailSize(), 0)); }

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*) { return kResultOk; }

// Host edits on the controller side: a plug-in parameter takes the value and the editor follows at once,
// while the change handler sees it with the next audio block. "Preset" recalls the factory preset
// round((n - 1) x value), halves away from zero; an index outside the list recalls nothing. A NaN is
// refused and changes nothing; every parameter stores the value limited to 0..1.
tresult PLUGIN_API IPlugVST3::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
  if (std::isnan(value))
    return kInvalidArgument;
  if (id < static_cast<Vst::ParamID>(NParams()))
  {
    const int paramIdx = static_cast<int>(id);
    GetParam(paramIdx)->SetNormalized(Vst::LimitNormalized(value));
    OnParamChangeUI(paramIdx, kHost);
    SendParameterValueFromDelegate(paramIdx, GetParam(paramIdx)->GetNormalized(), true);
    return kResultOk;
  }
  if (id == kPresetParam && mPresetParameter)
  {
    mPresetParameter->setNormalized(value);
    const double index = std::round(value * (NPresets() - 1));
    if (index >= 0. && index < NPresets() && RestorePreset(static_cast<int>(index)))
      InformHostOfPresetChange();
    return kResultOk;
  }
  return SingleComponentEffect::setParamNormalized(id, value);
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
#if defined(IPLUG_EDITOR)
  if (name && std::strcmp(name, Vst::ViewType::kEditor) == 0 && mMakeGraphicsFunc)
    return new IPlugVST3View(*this);
#endif
  // Without an editor hosts offer their generic parameter view.
  (void)name;
  return nullptr;
}

#if defined(IPLUG_EDITOR)
bool IPlugVST3::EditorResizeFromUI(int, int, bool)
{
  // The view knows its size in pixels at the host's content scale.
  return mAttachedView && mAttachedView->RequestResize();
}

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y)
{
  if (!componentHandler || !mAttachedView || paramIdx < 0 || paramIdx >= NParams())
    return false;
  Vst::IComponentHandler3* pHandler3 = nullptr;
  if (componentHandler->queryInterface(Vst::IComponentHandler3::iid, reinterpret_cast<void**>(&pHandler3)) !=
        kResultOk ||
      !pHandler3)
    return false;
  const Vst::ParamID id = static_cast<Vst::ParamID>(paramIdx);
  Vst::IContextMenu* pMenu = pHandler3->createContextMenu(mAttachedView, &id);
  pHandler3->release();
  if (!pMenu)
    return false;
  pMenu->popup(x, y);
  pMenu->release();
  return true;
}
#endif

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, Vst::UnitInfo& info)
{
  const tresult result = SingleComponentEffect::getUnitInfo(unitIndex, info);
  if (result == kResultOk && NPresets() > 0)
    info.programListId = kFactoryPresetsListId;
  return result;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return NPresets() > 0 ? 1 : 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, Vst::ProgramListInfo& info)
{
  if (listIndex != 0 || NPresets() <= 0)
    return kResultFalse;
  std::memset(&info, 0, sizeof(info));
  info.id = kFactoryPresetsListId;
  str8ToStr16(info.name, "Factory Presets", 128);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
  if (listId != kFactoryPresetsListId || programIndex < 0 || programIndex >= NPresets() || !name)
    return kResultFalse;
  str8ToStr16(name, GetPresetName(programIndex), 128);
  return kResultOk;
}

END_IPLUG_NAMESPACE
