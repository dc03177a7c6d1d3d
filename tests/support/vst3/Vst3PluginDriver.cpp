/*
 * Runs one VST3 instance through the host wrappers. Instantiate loads the module when none was
 * given and creates an instance. SetUp arranges the buses, sets the instance up and starts it.
 * Process hands each block over together with the parameter changes queued since the last block.
 * SetParam and SetHostBypass change the instance's value at once and also queue the same
 * normalized value at offset 0, and every block empties that queue. Once an instance has been set
 * up, the next SetUp makes a fresh one.
 */
#include "Vst3PluginDriver.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

Vst3PluginDriver::~Vst3PluginDriver()
{
  // A running instance is stopped before it is released.
  if (mPlugin && mPlugin->Running())
    mPlugin->Stop();
  // The instance is released before the owned module it was created from.
  mPlugin.reset();
  mOwnModule.reset();
}

bool Vst3PluginDriver::Instantiate()
{
  if (mPlugin && mPlugin->Running())
    mPlugin->Stop();
  mPlugin.reset();
  // The new instance starts as not set up, and changes queued for the old one are dropped rather
  // than sent to it.
  mSetUp = false;
  mNextChanges.Clear();
  // The bundle is loaded only once; later instances reuse the module, whether owned or given.
  if (!mModule)
  {
    mOwnModule = kelvo::host::Vst3Module::Load(mBundlePath, mError);
    mModule = mOwnModule.get();
  }
  // A failed load leaves its reason in mError.
  if (!mModule)
    return false;
  mPlugin = kelvo::host::Vst3Plugin::Create(*mModule, mModule->FindClass(kVstAudioEffectClass), mError, mHostName);
  return mPlugin != nullptr;
}

bool Vst3PluginDriver::SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize)
{
  // An instance made by Instantiate and not yet set up is kept, with any state restored into it;
  // otherwise a fresh instance is made.
  if ((!mPlugin || mSetUp) && !Instantiate())
    return false;
  mSetUp = true;
  mNumInputs = nInputs;
  // Two outputs are always arranged. The chain stops at the first step that fails, so Start runs
  // only after a successful Setup.
  return mPlugin->SetBusArrangement(nInputs, 2) &&
         mPlugin->Setup(sampleRate, maxBlockSize, sampleSize == SampleSize::k64) && mPlugin->Start();
}

// The plug-in's parameters have their index as identifier.
void Vst3PluginDriver::SetParam(int paramIdx, double value)
{
  if (!mPlugin)
    return;
  const auto id = static_cast<Steinberg::Vst::ParamID>(paramIdx);
  // The plain value is converted to normalized once, and that same value goes both to the instance
  // and into the block's changes.
  const double normalized = mPlugin->ToNormalized(id, value);
  mPlugin->SetNormalized(id, normalized);
  mNextChanges.Add(id, 0, normalized);
}

double Vst3PluginDriver::GetParam(int paramIdx) const
{
  if (!mPlugin)
    return 0.0;
  const auto id = static_cast<Steinberg::Vst::ParamID>(paramIdx);
  // The instance holds normalized values, so the reading is converted back to plain.
  return mPlugin->ToPlain(id, mPlugin->GetNormalized(id));
}

template <typename T>
bool Vst3PluginDriver::ProcessTyped(const T* const* inputs, T* const* outputs, int nFrames)
{
  if (!mPlugin)
    return false;
  // The host's buffers are not written through the input pointers; the interface only lacks the const.
  const bool ok = mPlugin->Process(const_cast<T* const*>(inputs), mNumInputs, outputs, 2, nFrames,
                                   mNextChanges.Empty() ? nullptr : &mNextChanges);
  // The queue is emptied even when the block fails, so the changes are never sent twice.
  mNextChanges.Clear();
  return ok;
}

bool Vst3PluginDriver::Process(const float* const* inputs, float* const* outputs, int nFrames)
{
  return ProcessTyped(inputs, outputs, nFrames);
}

bool Vst3PluginDriver::Process(const double* const* inputs, double* const* outputs, int nFrames)
{
  return ProcessTyped(inputs, outputs, nFrames);
}

void Vst3PluginDriver::SetHostBypass(bool bypassed)
{
  if (!mPlugin)
    return;
  // When no parameter carries the bypass flag, the call does nothing.
  if (const auto* pBypass = mPlugin->FindFlagged(Steinberg::Vst::ParameterInfo::kIsBypass))
  {
    mPlugin->SetNormalized(pBypass->info.id, bypassed ? 1.0 : 0.0);
    mNextChanges.Add(pBypass->info.id, 0, bypassed ? 1.0 : 0.0);
  }
}

int Vst3PluginDriver::Latency() const { return mPlugin ? static_cast<int>(mPlugin->Latency()) : 0; }

std::vector<uint8_t> Vst3PluginDriver::SaveState() { return mPlugin ? mPlugin->GetState() : std::vector<uint8_t>(); }

bool Vst3PluginDriver::RestoreState(const std::vector<uint8_t>& state) { return mPlugin && mPlugin->SetState(state); }
