// A format-neutral handle on one plug-in instance, so that the tests drive every build the same way: the
// format-neutral build directly, the VST3 build through the module interface, the AAX build through the simulated
// AAX host. The tests see only this interface and the render helper (PluginRender.h) over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The sample type of the audio callback. */
enum class SampleSize
{
  k32,
  k64
};

class IPluginDriver
{
public:
  virtual ~IPluginDriver() = default;

  /** "VST3", "AAX", ... for test names and messages. */
  virtual std::string Format() const = 0;

  /** Creates the instance with nInputs input channels (1 or 2) and two outputs and sets it up at the sample rate,
   *  the way the format's host does before processing. maxBlockSize is the longest block Process will get.
   *  False when the format cannot do it (a sample size it does not offer, a channel count it has no layout for). */
  virtual bool SetUp(double sampleRate, int nInputs, int maxBlockSize, SampleSize sampleSize = SampleSize::k32) = 0;

  /** Sets a parameter to a plain value (in the parameter's own unit) through the format's road for host changes;
   *  in effect from the next Process call on. */
  virtual void SetParam(int paramIdx, double value) = 0;
  virtual double GetParam(int paramIdx) const = 0;

  /** One block: inputs holds the set-up number of input channels (a second pointer beside a single input is never
   *  read), outputs two channels. The sample type must be the set-up's; false when the block was not processed. */
  virtual bool Process(const float* const* inputs, float* const* outputs, int nFrames) = 0;
  virtual bool Process(const double* const* inputs, double* const* outputs, int nFrames) = 0;

  /** The host's own bypass (not the plug-in's Bypass parameter). */
  virtual void SetHostBypass(bool bypassed) = 0;

  /** The latency in samples as the host was last told it. */
  virtual int Latency() const = 0;

  /** The state as the format stores it, and its restore into this instance (true on success). */
  virtual std::vector<uint8_t> SaveState() = 0;
  virtual bool RestoreState(const std::vector<uint8_t>& state) = 0;
};

/** Makes a fresh, not yet set-up driver of one format. */
using PluginDriverFactory = std::function<std::unique_ptr<IPluginDriver>()>;
