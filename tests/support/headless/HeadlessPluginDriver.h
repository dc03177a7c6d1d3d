// The format-neutral build's implementation of IPluginDriver: the plug-in driven directly, as a format layer does
// (input connections, every parameter handed to the change handler, then the set-up), with no host in between.
#pragma once

#include <memory>
#include <vector>

#include "KELVO.h"
#include "PluginDriver.h"

class HeadlessPluginDriver : public IPluginDriver
{
public:
  std::string Format() const override { return "headless"; }
  /** The engine runs 64-bit; a 32-bit set-up converts through buffers of maxBlockSize frames made here, so a
   *  longer 32-bit block is refused. */
  bool SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize = SampleSize::k32) override;
  void SetParam(int paramIdx, double value) override;
  double GetParam(int paramIdx) const override;
  bool Process(const float* const* inputs, float* const* outputs, int nFrames) override;
  bool Process(const double* const* inputs, double* const* outputs, int nFrames) override;
  /** There is no format layer: the driver does what a host's own bypass does, a copy of the input without delay
   *  (a single input to both sides), and the plug-in is not called. */
  void SetHostBypass(bool bypassed) override { mHostBypassed = bypassed; }
  int Latency() const override;
  std::vector<uint8_t> SaveState() override;
  bool RestoreState(const std::vector<uint8_t>& state) override;

  /** The instance; null before SetUp. */
  KELVO* Plug() const { return mPlug.get(); }

private:
  std::unique_ptr<KELVO> mPlug;
  SampleSize mSampleSize = SampleSize::k32;
  int mNumInputs = 0;
  bool mHostBypassed = false;
  std::vector<std::vector<double>> mScratchIn, mScratchOut;
};
