// SingleComponentEffect: one object that is the processing component, the audio processor and the edit
// controller at once. It owns the audio buses and the controller's parameters and gives every interface a
// neutral default; a plug-in wrapper overrides what it supports.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "vstparameters.h"

namespace Steinberg {
namespace Vst {

/** An audio bus: name, speaker arrangement, type, flags and activation. */
struct AudioBus
{
  // Display name of the bus, held as a narrow std::string.
  std::string name;
  // Starts as the empty arrangement, so a bus added this way has no speakers until an arrangement
  // is stored.
  SpeakerArrangement arrangement = SpeakerArr::kEmpty;
  BusType busType = kMain;
  // BusInfo flag bits. The default marks the bus as active by default, but that is a declared
  // property and is separate from the live state below.
  uint32 flags = BusInfo::kDefaultActive;
  // Current activation state. It starts false even when kDefaultActive is set in flags, so code
  // that needs the live state must read this field rather than the flags.
  bool active = false;
};

// All six interfaces are implemented by one object. Every interface pointer handed out therefore
// shares one reference count, one set of buses and one parameter container.
class SingleComponentEffect : public IComponent,
                              public IAudioProcessor,
                              public IEditController,
                              public IUnitInfo,
                              public IConnectionPoint,
                              public IProcessContextRequirements
{
public:
  /** The new object holds one reference, owned by its creator. */
  SingleComponentEffect();
  virtual ~SingleComponentEffect();
  // Copying is removed because a copy would duplicate the reference count and the raw host
  // pointers held below.
  SingleComponentEffect(const SingleComponentEffect&) = delete;
  SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) override;
  // addRef and release work on the atomic counter declared below, so concurrent calls from
  // different threads do not lose counts.
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginBase (one implementation for both the component and the controller)
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent
  tresult PLUGIN_API getControllerClassId(TUID classId) override;
  tresult PLUGIN_API setIoMode(IoMode mode) override;
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  // setState/getState serve the component and the controller alike.
  tresult PLUGIN_API setState(IBStream* state) override;
  tresult PLUGIN_API getState(IBStream* state) override;

  // IAudioProcessor
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  tresult PLUGIN_API process(ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  tresult PLUGIN_API setComponentState(IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // IUnitInfo: by default one root unit and no program lists.
  int32 PLUGIN_API getUnitCount() override;
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) override;
  int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
  tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                    String128 attributeValue) override;
  tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                         String128 name) override;
  UnitID PLUGIN_API getSelectedUnit() override;
  tresult PLUGIN_API selectUnit(UnitID unitId) override;
  tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                  UnitID& unitId) override;
  tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

  // IConnectionPoint: nothing to exchange with a separate controller.
  tresult PLUGIN_API connect(IConnectionPoint* other) override;
  tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
  tresult PLUGIN_API notify(IMessage* message) override;

  // IProcessContextRequirements
  uint32 PLUGIN_API getProcessContextRequirements() override;

  // Returns the stored raw pointer as it is, with no addRef, so the caller holds no reference of
  // its own and must not release it.
  FUnknown* getHostContext() const { return hostContext; }
  // This is also a plain pointer with no reference taken. It stays null until a handler has been
  // stored.
  IComponentHandler* getComponentHandler() const { return componentHandler; }

protected:
  // Buses are kept by value in the std::vector members below. A returned pointer must therefore
  // not be kept across a later add to the same direction or across removeAudioBusses, since either
  // can move or free the element.
  AudioBus* addAudioInput(const char8* name, SpeakerArrangement arr, BusType busType = kMain,
                          uint32 flags = BusInfo::kDefaultActive);
  AudioBus* addAudioOutput(const char8* name, SpeakerArrangement arr, BusType busType = kMain,
                           uint32 flags = BusInfo::kDefaultActive);
  AudioBus* getAudioBus(BusDirection dir, int32 index);
  // Counts only the buses of the given direction; inputs and outputs are numbered independently
  // from 0.
  int32 getAudioBusCount(BusDirection dir) const;
  void removeAudioBusses();

  // Holds the controller's parameters. Because one object plays both roles, the processing side
  // and the controller side use this same container.
  ParameterContainer parameters;
  ProcessSetup processSetup;
  // Raw host pointer, null until set. No reference counting of it is visible here.
  FUnknown* hostContext = nullptr;
  IComponentHandler* componentHandler = nullptr;
  IConnectionPoint* peerConnection = nullptr;
  // Starts false for a freshly constructed object.
  bool initialized = false;

private:
  // Starts at one because the creator holds the first reference. The creator's single release
  // brings the count to zero.
  std::atomic<uint32> mRefCount{1};
  // Input buses, indexed by bus index for the input direction.
  std::vector<AudioBus> mAudioInputs;
  // Output buses, numbered separately from the inputs.
  std::vector<AudioBus> mAudioOutputs;
};

} // namespace Vst
} // namespace Steinberg
