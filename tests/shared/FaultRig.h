// One instance as the tests of bad input, host bypass and host block sizes drive it: in 32-bit samples through any
// format's IPluginDriver, or in 64-bit samples through the VST3 bundle loaded by host/. Whole signals run in host
// blocks of given lengths, with a hook before each block for the host's changes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "PluginDriver.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

namespace kelvo_faults {
template <class T>
using Signals = std::vector<std::vector<T>>;

template <class T>
class IRig
{
public:
  virtual ~IRig() = default;
  virtual std::string Name() const = 0;
  /** A plain parameter value, in effect from the next block. */
  virtual void Set(int paramIdx, double value) = 0;
  /** The host's own bypass, in effect from the next block. */
  virtual void SetHostBypass(bool bypassed) = 0;
  virtual void Process(const T* const* inputs, T* const* outputs, int nFrames) = 0;
  virtual int Latency() const = 0;
};

/** 32-bit samples through a format's driver. */
class DriverRig : public IRig<float>
{
public:
  explicit DriverRig(std::unique_ptr<IPluginDriver> driver) : mDriver(std::move(driver)) {}
  std::string Name() const override { return mDriver->Format() + " 32-bit"; }
  void Set(int paramIdx, double value) override { mDriver->SetParam(paramIdx, value); }
  void SetHostBypass(bool bypassed) override { mDriver->SetHostBypass(bypassed); }
  void Process(const float* const* inputs, float* const* outputs, int nFrames) override
  {
    mDriver->Process(inputs, outputs, nFrames);
  }
  int Latency() const override { return mDriver->Latency(); }

private:
  std::unique_ptr<IPluginDriver> mDriver;
};

/** The VST3 bundle through host/, set up and processing, in 32- or 64-bit samples. */
template <class T>
class Vst3Rig : public IRig<T>
{
public:
  Vst3Rig(double sampleRate, int nInputs, int maxBlockSize) : mNumInputs(nInputs)
  {
    std::string error;
    mModule = kelvo::host::Vst3Module::Load(KELVO_VST3_BUNDLE, error);
    if (mModule)
      mPlugin = kelvo::host::Vst3Plugin::Create(*mModule, mModule->FindClass(kVstAudioEffectClass), error);
    mReady = mPlugin && mPlugin->SetBusArrangement(nInputs, 2) &&
             mPlugin->Setup(sampleRate, maxBlockSize, sizeof(T) == sizeof(double)) && mPlugin->Start();
    EXPECT_TRUE(mReady) << error;
  }
  ~Vst3Rig() override
  {
    if (mPlugin && mPlugin->Running())
      mPlugin->Stop();
    mPlugin.reset();
  }

  bool Ready() const { return mReady; }
  kelvo::host::Vst3Plugin& Plugin() { return *mPlugin; }
  std::string Name() const override { return sizeof(T) == sizeof(double) ? "VST3 64-bit" : "VST3 32-bit"; }
  void Set(int paramIdx, double value) override
  {
    const auto id = static_cast<Steinberg::Vst::ParamID>(paramIdx);
    const double normalized = mPlugin->ToNormalized(id, value);
    mPlugin->SetNormalized(id, normalized);
    mNextChanges.Add(id, 0, normalized);
  }
  void SetHostBypass(bool bypassed) override
  {
    const auto* pBypass = mPlugin->FindFlagged(Steinberg::Vst::ParameterInfo::kIsBypass);
    ASSERT_TRUE(pBypass);
    mPlugin->SetNormalized(pBypass->info.id, bypassed ? 1.0 : 0.0);
    mNextChanges.Add(pBypass->info.id, 0, bypassed ? 1.0 : 0.0);
  }
  void Process(const T* const* inputs, T* const* outputs, int nFrames) override
  {
    EXPECT_TRUE(mPlugin->Process(const_cast<T* const*>(inputs), mNumInputs, outputs, 2, nFrames,
                                 mNextChanges.Empty() ? nullptr : &mNextChanges));
    mNextChanges.Clear();
  }
  int Latency() const override { return static_cast<int>(mPlugin->Latency()); }

private:
  std::unique_ptr<kelvo::host::Vst3Module> mModule;
  std::unique_ptr<kelvo::host::Vst3Plugin> mPlugin;
  kelvo::host::ParameterChanges mNextChanges;
  int mNumInputs = 0;
  bool mReady = false;
};

/** Runs the inputs (one or two channels) through the rig in host blocks of the given lengths, used in turn (0 is a
 *  block of no frames); before(start, index) runs before each block. Returns both outputs. */
template <class T>
Signals<T> Render(IRig<T>& rig, const Signals<T>& inputs, const std::vector<int>& lengths,
                  const std::function<void(std::size_t start, std::size_t index)>& before = {})
{
  EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [](int n) { return n > 0; }));
  const std::size_t n = inputs.at(0).size();
  Signals<T> outputs(2, std::vector<T>(n, T(0)));
  std::size_t start = 0;
  for (std::size_t b = 0; start < n; ++b)
  {
    if (before)
      before(start, b);
    const int frames =
      static_cast<int>(std::min(n - start, static_cast<std::size_t>(std::max(0, lengths[b % lengths.size()]))));
    const T* in[2] = {inputs[0].data() + start, inputs[inputs.size() > 1 ? 1 : 0].data() + start};
    T* out[2] = {outputs[0].data() + start, outputs[1].data() + start};
    rig.Process(in, out, frames);
    start += static_cast<std::size_t>(frames);
  }
  return outputs;
}

/** The first frame of a channel that is not finite, or -1. */
template <class T>
long FirstNonFinite(const std::vector<T>& channel)
{
  for (std::size_t i = 0; i < channel.size(); ++i)
  {
    if (!std::isfinite(channel[i]))
      return static_cast<long>(i);
  }
  return -1;
}
} // namespace kelvo_faults
