// The VST3 implementation of IPluginDriver: loads the built bundle through host/ as a host does (or uses a module
// loaded already) and runs one instance, sending parameter changes and the host's bypass with the next block.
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
  /** Loads the bundle itself at the first set-up. */
  explicit Vst3PluginDriver(std::string bundlePath) : mBundlePath(std::move(bundlePath)) {}
  /** Makes its instances from a module that outlives the driver. */
  explicit Vst3PluginDriver(kelvo::host::Vst3Module& module, std::string hostName = "kelvo-host")
  : mModule(&module), mHostName(std::move(hostName))
  {}
  ~Vst3PluginDriver() override;

  std::string Format() const override { return "VST3"; }
  /** Creates an instance, not yet set up, which the next SetUp takes; a state restored into it before is how a
   *  host opens a saved project. False (with the reason in Error()) when the module or instance fails. */
  bool Instantiate();
  /** Sets up the instance made by Instantiate(), or a fresh one, and starts processing. */
  bool SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize = SampleSize::k32) override;
  void SetParam(int paramIdx, double value) override;
  double GetParam(int paramIdx) const override;
  bool Process(const float* const* inputs, float* const* outputs, int nFrames) override;
  bool Process(const double* const* inputs, double* const* outputs, int nFrames) override;
  void SetHostBypass(bool bypassed) override;
  int Latency() const override;
  std::vector<uint8_t> SaveState() override;
  bool RestoreState(const std::vector<uint8_t>& state) override;

  /** The instance, for what only VST3 has (controller, units, restarts); null before Instantiate or SetUp. */
  kelvo::host::Vst3Plugin* Plugin() const { return mPlugin.get(); }
  /** The changes the next block carries: SetParam and SetHostBypass add theirs at offset 0, tests may add points
   *  anywhere in the block. Emptied by every block. */
  kelvo::host::ParameterChanges& NextChanges() { return mNextChanges; }
  const std::string& Error() const { return mError; }

private:
  template <typename T>
  bool ProcessTyped(const T* const* inputs, T* const* outputs, int nFrames);

  std::string mBundlePath;
  std::unique_ptr<kelvo::host::Vst3Module> mOwnModule;
  kelvo::host::Vst3Module* mModule = nullptr;
  std::string mHostName = "kelvo-host";
  std::unique_ptr<kelvo::host::Vst3Plugin> mPlugin;
  bool mSetUp = false;
  kelvo::host::ParameterChanges mNextChanges;
  int mNumInputs = 0;
  std::string mError;
};
