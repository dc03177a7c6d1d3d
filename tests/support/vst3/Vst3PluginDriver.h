// The VST3 implementation of IPluginDriver: loads the built bundle through host/ as a host does and runs one
// instance, sending parameter changes and the host's bypass with the next block.
#pragma once

#include <memory>
#include <string>

#include "HostObjects.h"
#include "PluginDriver.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

class Vst3PluginDriver : public IPluginDriver
{
public:
  explicit Vst3PluginDriver(std::string bundlePath) : mBundlePath(std::move(bundlePath)) {}
  ~Vst3PluginDriver() override;

  std::string Format() const override { return "VST3"; }
  bool SetUp(double sampleRate, int nInputs, int maxBlockSize) override;
  void SetParam(int paramIdx, double value) override;
  double GetParam(int paramIdx) const override;
  void Process(const float* const* inputs, float* const* outputs, int nFrames) override;
  void SetHostBypass(bool bypassed) override;
  int Latency() const override;
  std::vector<uint8_t> SaveState() override;
  bool RestoreState(const std::vector<uint8_t>& state) override;

private:
  std::string mBundlePath;
  std::unique_ptr<kelvo::host::Vst3Module> mModule;
  std::unique_ptr<kelvo::host::Vst3Plugin> mPlugin;
  kelvo::host::ParameterChanges mNextChanges;
  int mNumInputs = 0;
};
