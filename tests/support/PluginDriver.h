// A format-neutral handle on one plug-in instance, so that one table of sound-engine tests runs against every
// format build. Each format implements it over its own host road (VST3 through the module interface, AAX through
// the simulated AAX host); the tests see only this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IPluginDriver
{
public:
  virtual ~IPluginDriver() = default;

  /** "VST3", "AAX", ... for test names and messages. */
  virtual std::string Format() const = 0;

  /** Creates the instance with nInputs input channels (1 or 2) and two outputs and sets it up at the sample rate,
   *  the way the format's host does before processing. maxBlockSize is the longest block Process will get.
   *  False when the format cannot do it. */
  virtual bool SetUp(double sampleRate, int nInputs, int maxBlockSize) = 0;

  /** Sets a parameter to a plain value (in the parameter's own unit) through the format's road for host changes;
   *  in effect from the next Process call on. */
  virtual void SetParam(int paramIdx, double value) = 0;
  virtual double GetParam(int paramIdx) const = 0;

  /** One block: nInputs input channels as set up, two output channels, 32-bit samples. */
  virtual void Process(const float* const* inputs, float* const* outputs, int nFrames) = 0;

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
