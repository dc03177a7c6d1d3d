/*
 * Sets up the headless instance the way a format layer would, and counts latency reports.
 */
#include "IPlugHeadless.h"

BEGIN_IPLUG_NAMESPACE

IPlugHeadless::IPlugHeadless(const InstanceInfo&, const Config& config)
: IPlugAPIBase(config, kAPIHeadless), IPlugProcessor(config, kAPIHeadless)
{}

void IPlugHeadless::SetUpProcessing(double sampleRate, int maxBlockSize)
{
  // The rate and block size are stored first, so preparation and OnReset both see the new values.
  SetSampleRate(sampleRate);
  SetBlockSize(maxBlockSize);
  PrepareProcessing(maxBlockSize);
  OnReset();
}

void IPlugHeadless::SetLatency(int latency)
{
  IPlugProcessor::SetLatency(latency);
  ++mLatencyReports;
}

END_IPLUG_NAMESPACE
