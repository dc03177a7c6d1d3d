// A format-neutral plug-in base: the framework's plug-in and processor without a host binding.
// Tests and tools drive it directly.
#pragma once

#include <vector>

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

BEGIN_IPLUG_NAMESPACE

class IPlugHeadless : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugHeadless(const InstanceInfo& info, const Config& config);

  /** Stores the sample rate and block size and resets the instance, as a format layer does at set-up. */
  void SetUpProcessing(double sampleRate, int maxBlockSize);

  /** An edit made on the plug-in's side as a host would see it: begin, value, end. */
  struct HostEdit
  {
    enum EKind
    {
      kBegin,
      kValue,
      kEnd
    };
    EKind kind;
    int paramIdx;
    double normalizedValue;
  };
  /** Starts or stops keeping the edits reported to the host (off by default). */
  void RecordHostEdits(bool record)
  {
    mRecordHostEdits = record;
    mHostEdits.clear();
  }
  const std::vector<HostEdit>& GetHostEdits() const { return mHostEdits; }
  void ClearHostEdits() { mHostEdits.clear(); }
  void BeginInformHostOfParamChange(int paramIdx) override { Record(HostEdit::kBegin, paramIdx, 0.0); }
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override
  {
    Record(HostEdit::kValue, paramIdx, normalizedValue);
  }
  void EndInformHostOfParamChange(int paramIdx) override { Record(HostEdit::kEnd, paramIdx, 0.0); }

  /** Records the latency the instance reports. */
  void SetLatency(int latency) override;
  int GetLatencyReportCount() const { return mLatencyReports; }

private:
  void Record(HostEdit::EKind kind, int paramIdx, double normalizedValue)
  {
    if (mRecordHostEdits)
      mHostEdits.push_back(HostEdit{kind, paramIdx, normalizedValue});
  }

  int mLatencyReports = 0;
  bool mRecordHostEdits = false;
  std::vector<HostEdit> mHostEdits;
};

END_IPLUG_NAMESPACE
