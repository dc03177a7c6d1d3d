// A small plug-in on the AAX base that records what the framework calls on it, and on which thread: change
// handler, editor reaction, resets, activations, blocks and editor windows. Its audio is the input times two, and
// the input itself while the host's bypass is engaged.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPlugAAX.h"

class RecordingAAXPlug : public iplug::IPlugAAX
{
public:
  // Parameter indices; kNumParams is also the parameter count given to the configuration.
  enum EParams
  {
    kGain = 0,
    kSwitch,
    kFreq,
    kNumParams
  };
  static constexpr int kUniqueID = iplug::FourCC("TsPl");
  static constexpr int kMfrID = iplug::FourCC("Mkr1");
  // OnReset reports this latency to the framework on every reset.
  static constexpr int kLatency = 64;

  // One recorded callback. Only the fields that matter for its kind are filled in, and the rest
  // keep their defaults.
  struct Event
  {
    std::string what; // "change", "ui", "reset", "activate", "block", "open", "close"
    // The parameter index for "change" and "ui", 1 or 0 for "activate", and -1 for every other
    // kind.
    int idx = -1;
    double value = 0.0;
    std::thread::id thread;
    int frames = 0;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool stereoIn = false;
    bool bypassed = false;
  };

  // The channel string "1-2 2-2" gives a mono-input and a stereo-input configuration, both with
  // stereo output.
  RecordingAAXPlug()
  : IPlugAAX(iplug::InstanceInfo(),
             iplug::Config(kNumParams, 1, "1-2 2-2", "TestPlug", "TestPlug", "Maker", 0x10000, kUniqueID, kMfrID, 0,
                           false, false, false, false, 0, true, 450, 310, 225, 900, 155, 620, false, ""))
  {
    GetParam(kGain)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParam(kSwitch)->InitEnum("Switch", 0, 2, "", 0, "", "Off", "On");
    GetParam(kFreq)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", iplug::IParam::ShapeExp());
  }

  void OnParamChange(int paramIdx) override
  {
    // The thread id is stored so that tests can check which thread the framework used for each
    // callback.
    Record(Event{"change", paramIdx, GetParam(paramIdx)->Value(), std::this_thread::get_id()});
  }
  void OnParamChangeUI(int paramIdx, iplug::EParamSource) override
  {
    Record(Event{"ui", paramIdx, GetParam(paramIdx)->Value(), std::this_thread::get_id()});
  }

  void OnReset() override
  {
    Event event{"reset", -1, 0.0, std::this_thread::get_id()};
    event.sampleRate = GetSampleRate();
    event.blockSize = GetBlockSize();
    Record(event);
    // The latency is set after the event is recorded, so a test can watch it change in the
    // framework.
    SetLatency(kLatency);
  }

  void OnActivate(bool active) override { Record(Event{"activate", active ? 1 : 0, 0.0, std::this_thread::get_id()}); }

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    Event event{"block", -1, 0.0, std::this_thread::get_id()};
    event.frames = nFrames;
    // Input channel 1 is connected only in the stereo-input configuration; a mono input has
    // channel 0 alone.
    event.stereoIn = IsChannelConnected(iplug::kInput, 1);
    event.bypassed = GetBypassed();
    Record(event);
    // Unity gain while bypassed and double gain otherwise, so an input of 0.25 comes out as 0.5
    // when active.
    const double gain = event.bypassed ? 1.0 : 2.0;
    for (int c = 0; c < 2; ++c)
    {
      // While bypassed with a mono input, input 0 feeds both outputs; in every other case each
      // output reads its own input.
      const double* input = inputs[event.bypassed && !event.stereoIn ? 0 : c];
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = gain * input[i];
    }
  }

  void* OpenWindow(void* pParent) override
  {
    Record(Event{"open", -1, 0.0, std::this_thread::get_id()});
    // The parent pointer is handed back unchanged as the window handle.
    return pParent;
  }
  void CloseWindow() override { Record(Event{"close", -1, 0.0, std::this_thread::get_id()}); }

  std::vector<Event> Events() const
  {
    // A copy is returned under the lock, so callers can go through it while callbacks on other
    // threads keep recording.
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
  }
  std::vector<Event> Events(const std::string& what) const
  {
    std::vector<Event> events;
    for (const auto& event : Events())
    {
      if (event.what == what)
        events.push_back(event);
    }
    return events;
  }
  /** The kinds of the events, in order, e.g. "reset block block". */
  std::string Sequence() const
  {
    std::string sequence;
    for (const auto& event : Events())
      sequence += (sequence.empty() ? "" : " ") + event.what;
    return sequence;
  }
  void ClearEvents()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.clear();
  }

private:
  // Every write and read of mEvents takes mMutex, because the framework calls the recording
  // callbacks from more than one thread.
  void Record(const Event& event)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
  }

  mutable std::mutex mMutex;
  std::vector<Event> mEvents;
};
