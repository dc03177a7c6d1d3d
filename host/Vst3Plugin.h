// One plug-in instance driven as a host drives it: creation through the factory, initialisation with a
// host context, bus arrangement, processing set-up, activation, blocks of audio with parameter changes,
// state save and restore, parameters and program lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "Vst3Module.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace kelvo::host {

class Vst3Plugin
{
public:
  struct Param
  {
    Steinberg::Vst::ParameterInfo info;
    std::string title;
    std::string units;
  };

  struct ProgramList
  {
    Steinberg::Vst::ProgramListInfo info;
    std::string name;
    std::vector<std::string> programs;
  };

  /** Creates and initialises an instance of the module's class classIndex. Null with a message on failure. */
  static std::unique_ptr<Vst3Plugin> Create(Vst3Module& module, int classIndex, std::string& error,
                                            const std::string& hostName = "kelvo-host");
  ~Vst3Plugin();
  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  Steinberg::Vst::IUnitInfo* Units() const { return mUnits; }
  ComponentHandler& Handler() { return mHandler; }

  /** One input bus of nInputs channels (mono or stereo) and one output bus of nOutputs. */
  bool SetBusArrangement(int nInputs, int nOutputs);
  bool Setup(double sampleRate, int maxBlockSize, bool doublePrecision, int processMode = Steinberg::Vst::kOffline);
  /** setActive(true), then setProcessing(true). */
  bool Start();
  /** setProcessing(false), then setActive(false). */
  void Stop();
  bool Running() const { return mRunning; }

  /** One block; the sample type must match the set-up. Allocates nothing. */
  bool Process(float* const* inputs, int nInputs, float* const* outputs, int nOutputs, int nFrames,
               Steinberg::Vst::IParameterChanges* changes = nullptr);
  bool Process(double* const* inputs, int nInputs, double* const* outputs, int nOutputs, int nFrames,
               Steinberg::Vst::IParameterChanges* changes = nullptr);

  Steinberg::uint32 Latency() const;

  /** The component state; ok (when given) tells whether getState succeeded. */
  std::vector<uint8_t> GetState(bool* ok = nullptr) const;
  /** Restores the component state and hands it to the controller, as hosts do when loading a project. */
  bool SetState(const std::vector<uint8_t>& state);

  const std::vector<Param>& Params() const { return mParams; }
  /** The parameter of this title (case-insensitive, spaces and punctuation ignored), or null. Parameters
   *  flagged as the host's bypass or as a program change are not found by title. */
  const Param* FindParam(const std::string& title) const;
  /** The parameter with the given flag (kIsBypass, kIsProgramChange), or null. */
  const Param* FindFlagged(Steinberg::int32 flag) const;

  double GetNormalized(Steinberg::Vst::ParamID id) const;
  bool SetNormalized(Steinberg::Vst::ParamID id, double value);
  std::string Display(Steinberg::Vst::ParamID id, double normalized) const;
  bool FromString(Steinberg::Vst::ParamID id, const std::string& text, double& normalized) const;
  double ToPlain(Steinberg::Vst::ParamID id, double normalized) const;
  double ToNormalized(Steinberg::Vst::ParamID id, double plain) const;

  std::vector<ProgramList> ProgramLists() const;

private:
  Vst3Plugin(const std::string& hostName) : mHostApp(hostName) {}
  template <typename T>
  bool ProcessTyped(T* const* inputs, int nInputs, T* const* outputs, int nOutputs, int nFrames,
                    Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 sampleSize);

  HostApplication mHostApp;
  ComponentHandler mHandler;
  EmptyEventList mEvents;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IUnitInfo* mUnits = nullptr;
  bool mSeparateController = false;
  bool mRunning = false;
  int mProcessMode = Steinberg::Vst::kOffline;
  Steinberg::int32 mSampleSize = Steinberg::Vst::kSample32;
  std::vector<Param> mParams;
};

} // namespace kelvo::host
