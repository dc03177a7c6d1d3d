// The AAX implementation of IPluginDriver: registers the library with the simulated AAX host and runs one instance
// of its effect in the component that matches the input channel count.
#pragma once

#include <memory>

#include "AAXSimHost.h"
#include "PluginDriver.h"

class AAXPluginDriver : public IPluginDriver
{
public:
  AAXPluginDriver() = default;

  std::string Format() const override { return "AAX"; }
  /** AAX hosts announce no maximum block size: maxBlockSize is not passed on. The audio callback is 32-bit
   *  only: a 64-bit set-up fails. */
  bool SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize = SampleSize::k32) override;
  void SetParam(int paramIdx, double value) override;
  double GetParam(int paramIdx) const override;
  bool Process(const float* const* inputs, float* const* outputs, int nFrames) override;
  bool Process(const double* const*, double* const*, int) override { return false; }
  void SetHostBypass(bool bypassed) override;
  int Latency() const override;
  std::vector<uint8_t> SaveState() override;
  bool RestoreState(const std::vector<uint8_t>& state) override;

  aaxsim::SimHost& Host() { return mHost; }
  aaxsim::SimInstance* Instance() const { return mInstance.get(); }

private:
  aaxsim::SimHost mHost;
  std::unique_ptr<aaxsim::SimInstance> mInstance;
};
