/*
 * Implements one reference-counted object that is at once the audio component, audio processor,
 * edit controller, unit info, connection point and process-context requirements provider, so a
 * host reaches every role through queryInterface on a single instance. Audio buses live in two
 * vectors, one per direction. Parameters live in a ParameterContainer that the edit-controller
 * methods delegate to by id or index. initialize takes a reference to the host context, and
 * terminate drops it along with the buses, parameters, handler and peer. Many methods return fixed
 * results such as kNotImplemented, kResultFalse or a single root unit.
 */
#include "vstsinglecomponenteffect.h"

#include <cmath>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {
namespace Vst {

using FUnknownPrivate::iidEqual;

SingleComponentEffect::SingleComponentEffect()
{
  // These values hold until setupProcessing accepts a host setup.
  processSetup.processMode = kRealtime;
  processSetup.symbolicSampleSize = kSample32;
  processSetup.maxSamplesPerBlock = 1024;
  processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect()
{
  // Releases references still held when terminate was not called first.
  if (componentHandler)
    componentHandler->release();
  if (hostContext)
    hostContext->release();
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  void* found = nullptr;
  // FUnknown and IPluginBase resolve through IComponent. Each interface cast yields its own
  // base-class pointer, and only a found interface gets a reference.
  if (iidEqual(_iid, FUnknown::iid) || iidEqual(_iid, IPluginBase::iid) || iidEqual(_iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (iidEqual(_iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (iidEqual(_iid, IEditController::iid))
    found = static_cast<IEditController*>(this);
  else if (iidEqual(_iid, IUnitInfo::iid))
    found = static_cast<IUnitInfo*>(this);
  else if (iidEqual(_iid, IConnectionPoint::iid))
    found = static_cast<IConnectionPoint*>(this);
  else if (iidEqual(_iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);

  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API SingleComponentEffect::addRef() { return ++mRefCount; }

uint32 PLUGIN_API SingleComponentEffect::release()
{
  // Deletes the object when the last reference goes; no pointer obtained from it may be used after
  // that.
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  // A second initialize without terminate is refused and keeps the first context.
  if (initialized)
    return kResultFalse;
  initialized = true;
  // Holds its own reference to the context until terminate or destruction.
  hostContext = context;
  if (hostContext)
    hostContext->addRef();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // After terminate the parameter and bus lists stay empty until something adds to them again.
  parameters.removeAll();
  removeAudioBusses();
  if (componentHandler)
  {
    componentHandler->release();
    componentHandler = nullptr;
  }
  if (hostContext)
  {
    hostContext->release();
    hostContext = nullptr;
  }
  // The peer was never given a reference, so it is only forgotten.
  peerConnection = nullptr;
  initialized = false;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode) { return kResultOk; }

AudioBus* SingleComponentEffect::addAudioInput(const char8* name, SpeakerArrangement arr, BusType busType, uint32 flags)
{
  // The bus starts active only when kDefaultActive is set. The returned pointer points into a
  // vector and stays valid only until the next bus of the same direction is added or the buses are
  // removed.
  mAudioInputs.push_back(AudioBus{name ? name : "", arr, busType, flags, (flags & BusInfo::kDefaultActive) != 0});
  return &mAudioInputs.back();
}

AudioBus* SingleComponentEffect::addAudioOutput(const char8* name, SpeakerArrangement arr, BusType busType,
                                                uint32 flags)
{
  mAudioOutputs.push_back(AudioBus{name ? name : "", arr, busType, flags, (flags & BusInfo::kDefaultActive) != 0});
  return &mAudioOutputs.back();
}

AudioBus* SingleComponentEffect::getAudioBus(BusDirection dir, int32 index)
{
  // Any direction other than kInput selects the outputs.
  std::vector<AudioBus>& buses = dir == kInput ? mAudioInputs : mAudioOutputs;
  if (index < 0 || index >= static_cast<int32>(buses.size()))
    return nullptr;
  return &buses[static_cast<size_t>(index)];
}

int32 SingleComponentEffect::getAudioBusCount(BusDirection dir) const
{
  return static_cast<int32>(dir == kInput ? mAudioInputs.size() : mAudioOutputs.size());
}

void SingleComponentEffect::removeAudioBusses()
{
  mAudioInputs.clear();
  mAudioOutputs.clear();
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  // Only audio buses exist; other media report none.
  return type == kAudio ? getAudioBusCount(dir) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  if (type != kAudio)
    return kInvalidArgument;
  const AudioBus* bus = getAudioBus(dir, index);
  if (!bus)
    return kInvalidArgument;
  std::memset(&info, 0, sizeof(info));
  info.mediaType = kAudio;
  info.direction = dir;
  // One channel per speaker bit: stereo gives 2, mono gives 1.
  info.channelCount = SpeakerArr::getChannelCount(bus->arrangement);
  // Names longer than 127 UTF-16 units are truncated.
  str8ToStr16(info.name, bus->name.c_str(), 128);
  info.busType = bus->busType;
  info.flags = bus->flags;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  if (type != kAudio)
    return kInvalidArgument;
  AudioBus* bus = getAudioBus(dir, index);
  if (!bus)
    return kInvalidArgument;
  // Only records the flag; any nonzero state counts as active.
  bus->active = state != 0;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool) { return kResultOk; }
tresult PLUGIN_API SingleComponentEffect::setState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::getState(IBStream*) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                             SpeakerArrangement* outputs, int32 numOuts)
{
  // Counts must match the existing buses exactly: with one input and one output, numIns 2 returns
  // kResultFalse. Every arrangement is then taken as given. All checks come before any write, so a
  // refused call changes nothing.
  if (numIns != getAudioBusCount(kInput) || numOuts != getAudioBusCount(kOutput))
    return kResultFalse;
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kInvalidArgument;
  for (int32 i = 0; i < numIns; ++i)
    getAudioBus(kInput, i)->arrangement = inputs[i];
  for (int32 i = 0; i < numOuts; ++i)
    getAudioBus(kOutput, i)->arrangement = outputs[i];
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  // Uses the audio buses only; there is no media type to select.
  const AudioBus* bus = getAudioBus(dir, index);
  if (!bus)
    return kInvalidArgument;
  arr = bus->arrangement;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Only 32-bit samples are accepted, so setupProcessing refuses a 64-bit setup and keeps the
  // previous one.
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples() { return 0; }

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    return kResultFalse;
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::process(ProcessData&) { return kNotImplemented; }
// kNoTail reports no tail after the input stops.
uint32 PLUGIN_API SingleComponentEffect::getTailSamples() { return kNoTail; }

tresult PLUGIN_API SingleComponentEffect::setComponentState(IBStream*) { return kNotImplemented; }

int32 PLUGIN_API SingleComponentEffect::getParameterCount() { return parameters.getParameterCount(); }

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  const Parameter* p = parameters.getParameterByIndex(paramIndex);
  if (!p)
    return kInvalidArgument;
  // Copies the parameter's description as it stands, including a list parameter's current step
  // count.
  info = p->getInfo();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                                String128 string)
{
  const Parameter* p = parameters.getParameter(id);
  if (!p || !string)
    return kInvalidArgument;
  // The text comes from the parameter's own toString, so list parameters show their names.
  p->toString(valueNormalized, string);
  return kResultOk;
}

// The host's text is a String128: at most 128 units, not necessarily terminated when it fills them all.
tresult PLUGIN_API SingleComponentEffect::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  const Parameter* p = parameters.getParameter(id);
  if (!p || !string)
    return kInvalidArgument;
  // 128 units plus one for the terminator: a full 128-unit string without a terminator still ends
  // at text[128].
  TChar text[129];
  int32 n = 0;
  while (n < 128 && string[n])
  {
    text[n] = string[n];
    ++n;
  }
  text[n] = 0;
  // kResultFalse when the parameter cannot parse the text.
  return p->fromString(text, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue PLUGIN_API SingleComponentEffect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  const Parameter* p = parameters.getParameter(id);
  // An unknown id passes the value through unchanged.
  return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue PLUGIN_API SingleComponentEffect::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  const Parameter* p = parameters.getParameter(id);
  return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API SingleComponentEffect::getParamNormalized(ParamID id)
{
  const Parameter* p = parameters.getParameter(id);
  // An unknown id reads as 0.
  return p ? p->getNormalized() : 0.;
}

tresult PLUGIN_API SingleComponentEffect::setParamNormalized(ParamID id, ParamValue value)
{
  Parameter* p = parameters.getParameter(id);
  if (!p)
    return kResultFalse;
  if (std::isnan(value))
    return kInvalidArgument;
  // The value is limited to 0..1, and kResultOk is returned whether or not it changed.
  p->setNormalized(value);
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
  // Setting the same handler again returns early without touching its reference.
  if (handler == componentHandler)
    return kResultTrue;
  // The new reference is taken before the old one is released.
  if (handler)
    handler->addRef();
  if (componentHandler)
    componentHandler->release();
  componentHandler = handler;
  return kResultTrue;
}

IPlugView* PLUGIN_API SingleComponentEffect::createView(FIDString) { return nullptr; }

// One unit, the root, which getUnitInfo describes at index 0 only.
int32 PLUGIN_API SingleComponentEffect::getUnitCount() { return 1; }

tresult PLUGIN_API SingleComponentEffect::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kResultFalse;
  std::memset(&info, 0, sizeof(info));
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  str8ToStr16(info.name, "Root", 128);
  // The root unit has no parent and no program list; getProgramListCount reports none.
  info.programListId = kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API SingleComponentEffect::getProgramListCount() { return 0; }
tresult PLUGIN_API SingleComponentEffect::getProgramListInfo(int32, ProgramListInfo&) { return kResultFalse; }
tresult PLUGIN_API SingleComponentEffect::getProgramName(ProgramListID, int32, String128) { return kResultFalse; }
tresult PLUGIN_API SingleComponentEffect::getProgramInfo(ProgramListID, int32, CString, String128)
{
  return kResultFalse;
}
tresult PLUGIN_API SingleComponentEffect::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult PLUGIN_API SingleComponentEffect::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kResultFalse;
}
UnitID PLUGIN_API SingleComponentEffect::getSelectedUnit() { return kRootUnitId; }
tresult PLUGIN_API SingleComponentEffect::selectUnit(UnitID unitId)
{
  return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
  // Every bus belongs to the root unit.
  unitId = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::connect(IConnectionPoint* other)
{
  if (!other)
    return kInvalidArgument;
  // Only one peer at a time: a second connect is refused until disconnect is called with the same
  // peer. The peer is not reference counted.
  if (peerConnection)
    return kResultFalse;
  peerConnection = other;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::disconnect(IConnectionPoint* other)
{
  if (!peerConnection || other != peerConnection)
    return kResultFalse;
  peerConnection = nullptr;
  return kResultOk;
}

// Incoming messages are not handled.
tresult PLUGIN_API SingleComponentEffect::notify(IMessage*) { return kResultFalse; }

// No process-context fields are requested.
uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements() { return 0; }

} // namespace Vst
} // namespace Steinberg
