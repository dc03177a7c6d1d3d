/*
 * Drives one plug-in instance. Create asks the module's factory for the component, initialises it
 * with mHostApp and queries its audio processor. It then finds or creates the edit controller, and
 * a separately created controller is given the component's state. The controller is then given
 * mHandler, and its parameters are cached in mParams. Setup must come before Process, because it
 * fixes the sample size and process mode that each block repeats. Start and Stop bracket
 * processing, and the destructor stops a running instance before releasing every reference in
 * reverse.
 */
#include "Vst3Plugin.h"

#include <cctype>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace kelvo::host {

using namespace Steinberg;

namespace {
// Returns a new reference that the caller releases, or null for a null source or an interface the
// object does not offer.
template <class I, class From>
I* Query(From* from)
{
  void* obj = nullptr;
  if (!from || from->queryInterface(I::iid, &obj) != kResultOk)
    return nullptr;
  return static_cast<I*>(obj);
}

// Keeps letters and digits, lower-cased, and drops everything else, so "Low-Cut Freq" and "lowcut
// freq" both become "lowcutfreq".
std::string Key(const std::string& s)
{
  std::string key;
  for (const char c : s)
  {
    if (std::isalnum(static_cast<unsigned char>(c)))
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// Any count other than 1 or 2 gives kEmpty.
Vst::SpeakerArrangement Arrangement(int nChans)
{
  return nChans == 1 ? Vst::SpeakerArr::kMono : (nChans == 2 ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kEmpty);
}
} // namespace

std::unique_ptr<Vst3Plugin> Vst3Plugin::Create(Vst3Module& module, int classIndex, std::string& error,
                                               const std::string& hostName)
{
  if (classIndex < 0 || classIndex >= static_cast<int>(module.Classes().size()))
  {
    error = "no such class in the module";
    return nullptr;
  }
  const TUID& cid = module.Classes()[static_cast<size_t>(classIndex)].info.cid;

  // The instance exists before any interface is taken, so each later early return frees what was
  // acquired through the destructor.
  std::unique_ptr<Vst3Plugin> plug(new Vst3Plugin(hostName));
  void* obj = nullptr;
  if (module.Factory()->createInstance(cid, Vst::IComponent::iid, &obj) != kResultOk || !obj)
  {
    error = "the factory could not create the component";
    return nullptr;
  }
  plug->mComponent = static_cast<Vst::IComponent*>(obj);
  // On failure the component is released without terminate, and the pointer is cleared so the
  // destructor does not terminate it.
  if (plug->mComponent->initialize(&plug->mHostApp) != kResultOk)
  {
    error = "the component did not initialise";
    plug->mComponent->release();
    plug->mComponent = nullptr;
    return nullptr;
  }

  plug->mProcessor = Query<Vst::IAudioProcessor>(plug->mComponent);
  // From here on, an early return destroys plug, whose destructor terminates and releases the
  // component.
  if (!plug->mProcessor)
  {
    error = "the component is not an audio processor";
    return nullptr;
  }

  // A single-component effect is its own controller; otherwise create the controller class it names.
  plug->mController = Query<Vst::IEditController>(plug->mComponent);
  if (!plug->mController)
  {
    TUID controllerId = {};
    // The controller class id is asked for only when the component does not itself implement
    // IEditController.
    if (plug->mComponent->getControllerClassId(controllerId) == kResultOk &&
        module.Factory()->createInstance(controllerId, Vst::IEditController::iid, &obj) == kResultOk && obj)
    {
      plug->mController = static_cast<Vst::IEditController*>(obj);
      plug->mSeparateController = true;
      plug->mController->initialize(&plug->mHostApp);
      // The new controller receives the component's current state so that its parameter values
      // match. Rewind is needed because getState leaves the stream positioned at its end.
      MemoryStream state;
      if (plug->mComponent->getState(&state) == kResultOk)
      {
        state.Rewind();
        plug->mController->setComponentState(&state);
      }
    }
  }
  if (!plug->mController)
  {
    error = "the plug-in has no edit controller";
    return nullptr;
  }
  // The handler receives edits from the controller; the destructor detaches it before the
  // controller is released.
  plug->mHandler.SetController(plug->mController);
  plug->mController->setComponentHandler(&plug->mHandler);
  // IUnitInfo is optional; when it is null, ProgramLists returns an empty vector.
  plug->mUnits = Query<Vst::IUnitInfo>(plug->mController);

  const int32 n = plug->mController->getParameterCount();
  for (int32 i = 0; i < n; ++i)
  {
    Param p;
    std::memset(&p.info, 0, sizeof(p.info));
    // Parameters whose info cannot be read are skipped, so a position in mParams need not equal
    // the controller's parameter index.
    if (plug->mController->getParameterInfo(i, p.info) != kResultOk)
      continue;
    p.title = ToUtf8(p.info.title);
    p.units = ToUtf8(p.info.units);
    plug->mParams.push_back(p);
  }
  return plug;
}

// Order matters: processing stops first, then the handler is detached, then references are
// released. A separate controller is terminated on its own; a controller that is the component
// itself is terminated once, together with the component.
Vst3Plugin::~Vst3Plugin()
{
  if (mRunning)
    Stop();
  if (mController)
    mController->setComponentHandler(nullptr);
  if (mUnits)
    mUnits->release();
  if (mController)
  {
    if (mSeparateController)
      mController->terminate();
    mController->release();
  }
  if (mProcessor)
    mProcessor->release();
  if (mComponent)
  {
    mComponent->terminate();
    mComponent->release();
  }
}

bool Vst3Plugin::SetBusArrangement(int nInputs, int nOutputs)
{
  Vst::SpeakerArrangement in = Arrangement(nInputs);
  Vst::SpeakerArrangement out = Arrangement(nOutputs);
  // Asks for one bus per direction; bus 0 of each is activated only after the arrangement is
  // accepted, and the activateBus results are not checked.
  if (mProcessor->setBusArrangements(&in, 1, &out, 1) != kResultOk)
    return false;
  mComponent->activateBus(Vst::kAudio, Vst::kInput, 0, true);
  mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
  return true;
}

bool Vst3Plugin::Setup(double sampleRate, int maxBlockSize, bool doublePrecision, int processMode)
{
  mSampleSize = doublePrecision ? Vst::kSample64 : Vst::kSample32;
  // The sample size must be answered with kResultTrue, not just kResultOk. mProcessMode is kept
  // because each ProcessData built later repeats it.
  if (mProcessor->canProcessSampleSize(mSampleSize) != kResultTrue)
    return false;
  mProcessMode = processMode;
  Vst::ProcessSetup setup{processMode, mSampleSize, maxBlockSize, sampleRate};
  return mProcessor->setupProcessing(setup) == kResultOk;
}

bool Vst3Plugin::Start()
{
  // If activation fails, processing is not started and mRunning stays false, so the destructor
  // will not call Stop.
  if (mComponent->setActive(true) != kResultOk)
    return false;
  mProcessor->setProcessing(true);
  mRunning = true;
  return true;
}

void Vst3Plugin::Stop()
{
  mProcessor->setProcessing(false);
  mComponent->setActive(false);
  mRunning = false;
}

template <typename T>
bool Vst3Plugin::ProcessTyped(T* const* inputs, int nInputs, T* const* outputs, int nOutputs, int nFrames,
                              Vst::IParameterChanges* changes, int32 sampleSize)
{
  // A float call after a 64-bit setup, or the reverse, returns false without reaching the
  // processor.
  if (sampleSize != mSampleSize)
    return false;
  Vst::AudioBusBuffers in{};
  Vst::AudioBusBuffers out{};
  in.numChannels = nInputs;
  out.numChannels = nOutputs;
  // The element size picks the 32- or 64-bit buffer field; the const_cast is needed because
  // AudioBusBuffers holds non-const pointers.
  if constexpr (sizeof(T) == sizeof(float))
  {
    in.channelBuffers32 = const_cast<float**>(inputs);
    out.channelBuffers32 = const_cast<float**>(outputs);
  }
  else
  {
    in.channelBuffers64 = const_cast<double**>(inputs);
    out.channelBuffers64 = const_cast<double**>(outputs);
  }

  Vst::ProcessData data{};
  data.processMode = mProcessMode;
  data.symbolicSampleSize = sampleSize;
  data.numSamples = nFrames;
  // With no input channels no input bus is passed, while the single output bus is always sent;
  // events always come from mEvents, and changes may be null.
  data.numInputs = nInputs > 0 ? 1 : 0;
  data.numOutputs = 1;
  data.inputs = nInputs > 0 ? &in : nullptr;
  data.outputs = &out;
  data.inputParameterChanges = changes;
  data.inputEvents = &mEvents;
  return mProcessor->process(data) == kResultOk;
}

bool Vst3Plugin::Process(float* const* inputs, int nInputs, float* const* outputs, int nOutputs, int nFrames,
                         Vst::IParameterChanges* changes)
{
  return ProcessTyped(inputs, nInputs, outputs, nOutputs, nFrames, changes, Vst::kSample32);
}

bool Vst3Plugin::Process(double* const* inputs, int nInputs, double* const* outputs, int nOutputs, int nFrames,
                         Vst::IParameterChanges* changes)
{
  return ProcessTyped(inputs, nInputs, outputs, nOutputs, nFrames, changes, Vst::kSample64);
}

uint32 Vst3Plugin::Latency() const { return mProcessor->getLatencySamples(); }

// The stream's bytes are returned even when getState fails; ok is the only signal of failure.
std::vector<uint8_t> Vst3Plugin::GetState(bool* ok) const
{
  MemoryStream stream;
  const bool good = mComponent->getState(&stream) == kResultOk;
  if (ok)
    *ok = good;
  return stream.Data();
}

bool Vst3Plugin::SetState(const std::vector<uint8_t>& state)
{
  MemoryStream stream(state);
  if (mComponent->setState(&stream) != kResultOk)
    return false;
  if (mSeparateController)
  {
    // A separate controller is given the same bytes after a rewind; a single-component plug-in
    // reads them only once.
    stream.Rewind();
    return mController->setComponentState(&stream) == kResultOk;
  }
  return true;
}

const Vst3Plugin::Param* Vst3Plugin::FindParam(const std::string& title) const
{
  const std::string key = Key(title);
  for (const auto& p : mParams)
  {
    // Bypass and program-change parameters are skipped, so no title can select them.
    if (p.info.flags & (Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange))
      continue;
    if (Key(p.title) == key)
      return &p;
  }
  return nullptr;
}

// Returns the first parameter that has any bit of flag set.
const Vst3Plugin::Param* Vst3Plugin::FindFlagged(int32 flag) const
{
  for (const auto& p : mParams)
  {
    if (p.info.flags & flag)
      return &p;
  }
  return nullptr;
}

double Vst3Plugin::GetNormalized(Vst::ParamID id) const { return mController->getParamNormalized(id); }

bool Vst3Plugin::SetNormalized(Vst::ParamID id, double value)
{
  return mController->setParamNormalized(id, value) == kResultOk;
}

std::string Vst3Plugin::Display(Vst::ParamID id, double normalized) const
{
  Vst::String128 text = {};
  // An empty string means the controller could not format the value.
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk)
    return "";
  return ToUtf8(text);
}

bool Vst3Plugin::FromString(Vst::ParamID id, const std::string& text, double& normalized) const
{
  Vst::String128 text16 = {};
  // The text is converted into the 128-element UTF-16 buffer, with 128 passed as the size limit.
  str8ToStr16(text16, text.c_str(), 128);
  return mController->getParamValueByString(id, text16, normalized) == kResultOk;
}

double Vst3Plugin::ToPlain(Vst::ParamID id, double normalized) const
{
  return mController->normalizedParamToPlain(id, normalized);
}

double Vst3Plugin::ToNormalized(Vst::ParamID id, double plain) const
{
  return mController->plainParamToNormalized(id, plain);
}

std::vector<Vst3Plugin::ProgramList> Vst3Plugin::ProgramLists() const
{
  std::vector<ProgramList> lists;
  if (!mUnits)
    return lists;
  const int32 n = mUnits->getProgramListCount();
  for (int32 i = 0; i < n; ++i)
  {
    ProgramList list;
    std::memset(&list.info, 0, sizeof(list.info));
    // Lists whose info cannot be read are skipped; an unreadable program name becomes an empty
    // string, so each program still sits at its own index.
    if (mUnits->getProgramListInfo(i, list.info) != kResultOk)
      continue;
    list.name = ToUtf8(list.info.name);
    for (int32 p = 0; p < list.info.programCount; ++p)
    {
      Vst::String128 name = {};
      list.programs.push_back(mUnits->getProgramName(list.info.id, p, name) == kResultOk ? ToUtf8(name)
                                                                                         : std::string());
    }
    lists.push_back(list);
  }
  return lists;
}

} // namespace kelvo::host
