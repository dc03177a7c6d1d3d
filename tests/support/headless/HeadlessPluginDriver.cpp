/*
 * Drives one plug-in instance directly, with no host in between. SetUp builds the instance, hands
 * every parameter to the change handler and then prepares processing. SetParam and GetParam go
 * straight to the parameter objects. The two Process overloads run blocks either directly in
 * 64-bit or in 32-bit through double scratch buffers sized at set-up. SetUp must come first: until
 * an instance exists, every other call gives its neutral result (nothing done, false, 0 or an
 * empty vector). While the host-bypass flag is set, Process copies input to output and the plug-in
 * is not called.
 */
#include "HeadlessPluginDriver.h"

#include <algorithm>

#include "IPlugStructs.h"

namespace {
/** What a host's own bypass puts out: the input without delay, a single input on both sides. */
template <class T>
void CopyThrough(const T* const* inputs, T* const* outputs, int nInputs, size_t nFrames)
{
  // Exactly two outputs are written whatever nInputs is; any count other than 2 reads channel 0
  // for both.
  for (int c = 0; c < 2; ++c)
  {
    const T* pIn = inputs[nInputs == 2 ? c : 0];
    std::copy(pIn, pIn + nFrames, outputs[c]);
  }
}
} // namespace

bool HeadlessPluginDriver::SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize)
{
  // A refused set-up returns before touching anything, so an instance from an earlier SetUp stays
  // as it was.
  if (nInputs < 1 || nInputs > 2 || maxBlockSize < 1)
    return false;
  // The new instance replaces and destroys any earlier one, along with every value set on it.
  mPlug.reset(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  mSampleSize = sampleSize;
  mNumInputs = nInputs;
  mHostBypassed = false;
  // The second input is marked connected only in stereo, so a mono set-up leaves it unconnected.
  mPlug->SetChannelConnections(iplug::kInput, 1, 1, nInputs == 2);
  for (int i = 0; i < mPlug->NParams(); ++i) // what a host's initialisation does before the first set-up
    mPlug->OnParamChange(i);
  // The set-up comes after the parameter pass, so it starts from values the change handler has
  // already taken.
  mPlug->SetUpProcessing(sampleRate, maxBlockSize);
  // Only a 32-bit set-up needs conversion buffers; with maxBlockSize 512 each of the four channels
  // gets 512 doubles, and a 64-bit set-up gets empty ones.
  const size_t scratch = sampleSize == SampleSize::k32 ? static_cast<size_t>(maxBlockSize) : 0;
  // Two channels even for a mono set-up, because ProcessBlock is always handed two input and two
  // output pointers.
  mScratchIn.assign(2, std::vector<double>(scratch));
  mScratchOut.assign(2, std::vector<double>(scratch));
  return true;
}

void HeadlessPluginDriver::SetParam(int paramIdx, double value)
{
  // Out-of-range indices and calls before SetUp are ignored without effect.
  if (!mPlug || paramIdx < 0 || paramIdx >= mPlug->NParams())
    return;
  // The value is stored first, so the change handler reads the new value when it runs.
  mPlug->GetParam(paramIdx)->Set(value);
  mPlug->OnParamChange(paramIdx);
}

double HeadlessPluginDriver::GetParam(int paramIdx) const
{
  if (!mPlug || paramIdx < 0 || paramIdx >= mPlug->NParams())
    return 0.0;
  return mPlug->GetParam(paramIdx)->Value();
}

bool HeadlessPluginDriver::Process(const double* const* inputs, double* const* outputs, int nFrames)
{
  // 64-bit blocks are refused unless the set-up was 64-bit, and no block length limit applies
  // here.
  if (!mPlug || mSampleSize != SampleSize::k64)
    return false;
  if (mHostBypassed)
  {
    // A negative frame count is clamped to 0, so nothing is copied.
    CopyThrough(inputs, outputs, mNumInputs, static_cast<size_t>(std::max(nFrames, 0)));
    return true;
  }
  // The plug-in's callback takes non-const pointers; it does not write its inputs.
  double* in[2] = {const_cast<double*>(inputs[0]), const_cast<double*>(inputs[1])};
  double* out[2] = {outputs[0], outputs[1]};
  mPlug->ProcessBlock(in, out, nFrames);
  return true;
}

bool HeadlessPluginDriver::Process(const float* const* inputs, float* const* outputs, int nFrames)
{
  // A 32-bit block longer than maxBlockSize is refused, e.g. 513 frames after a set-up with 512;
  // so is any block on a 64-bit set-up.
  if (!mPlug || mSampleSize != SampleSize::k32 || nFrames > static_cast<int>(mScratchIn[0].size()))
    return false;
  const size_t n = static_cast<size_t>(std::max(nFrames, 0));
  if (mHostBypassed)
  {
    CopyThrough(inputs, outputs, mNumInputs, n);
    return true;
  }
  // Only connected inputs are converted; in mono the second scratch input is left as it was.
  for (int c = 0; c < mNumInputs; ++c)
    std::copy(inputs[c], inputs[c] + n, mScratchIn[static_cast<size_t>(c)].begin());
  double* in[2] = {mScratchIn[0].data(), mScratchIn[1].data()};
  double* out[2] = {mScratchOut[0].data(), mScratchOut[1].data()};
  mPlug->ProcessBlock(in, out, nFrames);
  // Both outputs are converted back, narrowing each double to float.
  for (size_t c = 0; c < 2; ++c)
    std::transform(mScratchOut[c].begin(), mScratchOut[c].begin() + static_cast<long>(n), outputs[c],
                   [](double x) { return static_cast<float>(x); });
  return true;
}

int HeadlessPluginDriver::Latency() const { return mPlug ? mPlug->GetLatency() : 0; }

std::vector<uint8_t> HeadlessPluginDriver::SaveState()
{
  iplug::IByteChunk chunk;
  if (!mPlug || !mPlug->SerializeState(chunk))
    return {};
  // The serialized bytes are copied out; a failed serialization returns an empty vector.
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

bool HeadlessPluginDriver::RestoreState(const std::vector<uint8_t>& state)
{
  if (!mPlug)
    return false;
  iplug::IByteChunk chunk;
  chunk.PutBytes(state.data(), static_cast<int>(state.size()));
  // Success means the plug-in read exactly every byte given, so a chunk with trailing bytes counts
  // as a failure.
  return mPlug->UnserializeState(chunk, 0) == chunk.Size();
}
