/*
 * Drives the plug-in through the simulated AAX host. SetUp registers the library once, takes the
 * first registered effect and builds an instance of the first component whose input stem has the
 * requested channel count. Every other method works on that instance, and does nothing or returns
 * a neutral value when no set-up has succeeded. Parameters are set through the host as normalized
 * values, while reads come straight from the plug-in's own parameter objects.
 */
#include "AAXPluginDriver.h"

#include "IPlugAAX.h"

namespace {
// Null when there is no instance or when the effect is not an IPlugAAX.
iplug::IPlugAAX* PlugOf(const aaxsim::SimInstance* pInstance)
{
  return pInstance ? dynamic_cast<iplug::IPlugAAX*>(pInstance->Effect()) : nullptr;
}
} // namespace

bool AAXPluginDriver::SetUp(double sampleRate, int nInputs, int, SampleSize sampleSize)
{
  // Dropped first, so a failed set-up leaves no instance from an earlier one.
  mInstance.reset();
  if (sampleSize != SampleSize::k32)
    return false;
  // Registers only on the first set-up; later calls reuse the effects already described.
  if (mHost.Effects().empty() && mHost.Register() != AAX_SUCCESS)
    return false;
  if (mHost.Effects().empty())
    return false;
  const aaxsim::SimEffectDescriptor& effect = *mHost.Effects().front().second;
  for (size_t i = 0; i < effect.Components().size(); ++i)
  {
    const aaxsim::SimPropertyMap* pProperties = effect.Components()[i]->ProcProperties();
    if (pProperties && AAX_STEM_FORMAT_CHANNEL_COUNT(pProperties->Get(AAX_eProperty_InputStemFormat)) == nInputs)
    {
      mInstance = std::make_unique<aaxsim::SimInstance>(effect, static_cast<int>(i));
      // Succeeds only when Initialize returns success and the effect is an IPlugAAX; the instance
      // is kept even when this is false.
      return mInstance->Initialize(static_cast<AAX_CSampleRate>(sampleRate)) == AAX_SUCCESS && PlugOf(mInstance.get());
    }
  }
  return false;
}

void AAXPluginDriver::SetParam(int paramIdx, double value)
{
  iplug::IPlugAAX* pPlug = PlugOf(mInstance.get());
  if (!pPlug || paramIdx < 0 || paramIdx >= pPlug->NParams())
    return;
  // value is in the parameter's own units; ToNormalized maps it to 0..1 before it goes through the
  // host.
  mInstance->UpdateParameter(pPlug->GetParamIDText(paramIdx), pPlug->GetParam(paramIdx)->ToNormalized(value));
}

double AAXPluginDriver::GetParam(int paramIdx) const
{
  const iplug::IPlugAAX* pPlug = PlugOf(mInstance.get());
  if (!pPlug || paramIdx < 0 || paramIdx >= pPlug->NParams())
    return 0.0;
  return pPlug->GetParam(paramIdx)->Value();
}

bool AAXPluginDriver::Process(const float* const* inputs, float* const* outputs, int nFrames)
{
  if (!mInstance)
    return false;
  mInstance->Render(inputs, outputs, nFrames);
  return true;
}

void AAXPluginDriver::SetHostBypass(bool bypassed)
{
  if (mInstance)
    mInstance->SetHostBypass(bypassed);
}

int AAXPluginDriver::Latency() const
{
  int32_t latency = 0;
  if (mInstance)
    mInstance->GetSignalLatency(&latency);
  return latency;
}

std::vector<uint8_t> AAXPluginDriver::SaveState()
{
  return mInstance ? mInstance->SaveChunk() : std::vector<uint8_t>();
}

bool AAXPluginDriver::RestoreState(const std::vector<uint8_t>& state)
{
  if (!mInstance || state.size() < AAX_CHUNK_HEADER_SIZE)
    return false;
  const AAX_SPlugInChunkHeader header = aaxsim::ChunkHeader(state);
  // The header's size must not be negative and its data must fit in the buffer; otherwise the
  // state is rejected before it reaches the plug-in.
  if (header.fSize < 0 || AAX_CHUNK_HEADER_SIZE + static_cast<size_t>(header.fSize) > state.size())
    return false;
  return mInstance->LoadChunk(state) == AAX_SUCCESS;
}
