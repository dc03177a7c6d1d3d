// A format-neutral plug-in base: the framework's plug-in and processor without a host binding.
// Tests and tools drive it directly.
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

BEGIN_IPLUG_NAMESPACE

class IPlugHeadless : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugHeadless(const InstanceInfo& info, const Config& config);

  /** Stores the sample rate and block size and resets the instance, as a format layer does at set-up. */
  void SetUpProcessing(double sampleRate, int maxBlockSize);

  /** Records the latency the instance reports. */
  void SetLatency(int latency) override;
  int GetLatencyReportCount() const { return mLatencyReports; }

private:
  int mLatencyReports = 0;
};

END_IPLUG_NAMESPACE
