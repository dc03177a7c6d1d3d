// A simulated AAX host. It takes a library's description through the library's entry point, recording every call
// on its collection, descriptors and property maps; it can make any chosen call fail (a result code, a null
// object, an exception); and it runs instances as a host does: creation through the registered procedure,
// initialisation with a sample rate, parameter updates from any thread, audio callbacks of any length through
// the component's declared context, the master bypass, and chunk save, load and compare.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AAX.h"
#include "AAX_CString.h"
#include "AAX_Callbacks.h"
#include "AAX_IACFCollection.h"
#include "AAX_IACFHostServices.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IController.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IEffectGUI.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IMIDINode.h"
#include "AAX_IPropertyMap.h"
#include "AAX_IViewContainer.h"
#include "ACFAPI.h"

namespace aaxsim {

/** One call on a host object: "Object.Method", its arguments as text and the result it gave. */
struct Call
{
  std::string name;
  std::string args;
  AAX_Result result = AAX_SUCCESS;
};

/** Every call on the host's objects, in order. Thread-safe: instances call the host from several threads. */
class CallLog
{
public:
  void Add(const std::string& name, const std::string& args, AAX_Result result);
  std::vector<Call> Calls() const;
  /** The calls of one "Object.Method", in order. */
  std::vector<Call> Of(const std::string& name) const;
  int Count(const std::string& name) const;
  /** "Object.Method(args)" per call, one per line. */
  std::string Dump() const;

private:
  mutable std::mutex mMutex;
  std::vector<Call> mCalls;
};

/** How a chosen call fails. */
struct Fault
{
  enum Kind
  {
    kResult,      // returns `code` (calls that return an object return null instead)
    kNull,        // returns null (for calls that return an object)
    kThrowStd,    // throws std::runtime_error(`what`)
    kThrowUnknown // throws an int
  };
  Kind kind = kResult;
  AAX_Result code = AAX_ERROR_NULL_OBJECT;
  std::string what;

  static Fault Result(AAX_Result failingCode) { return Fault{kResult, failingCode, ""}; }
  static Fault Null() { return Fault{kNull, AAX_ERROR_NULL_OBJECT, ""}; }
  static Fault Throw(const std::string& message) { return Fault{kThrowStd, AAX_ERROR_UNKNOWN_EXCEPTION, message}; }
  static Fault ThrowUnknown() { return Fault{kThrowUnknown, AAX_ERROR_UNKNOWN_EXCEPTION, ""}; }
};

/** Which calls fail: the n-th call (1-based) of "Object.Method", or every call when n is 0. */
class FaultPlan
{
public:
  void Add(const std::string& name, int occurrence, Fault fault);
  /** Counts the call and gives the fault planned for it, if any. */
  const Fault* Next(const std::string& name);

private:
  struct Entry
  {
    std::string name;
    int occurrence;
    Fault fault;
  };
  std::mutex mMutex;
  std::vector<Entry> mEntries;
  std::map<std::string, int> mCounts;
};

class SimHost;

class SimPropertyMap : public AAX_IPropertyMap
{
public:
  SimPropertyMap(SimHost& host, std::string owner) : mHost(host), mOwner(std::move(owner)) {}
  AAX_CBoolean GetProperty(AAX_EProperty property, AAX_CPropertyValue* pValue) const override;
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
  AAX_Result RemoveProperty(AAX_EProperty property) override;

  bool Has(AAX_EProperty property) const { return mValues.count(property) != 0; }
  AAX_CPropertyValue Get(AAX_EProperty property) const;
  const std::map<AAX_EProperty, AAX_CPropertyValue>& Values() const { return mValues; }

private:
  SimHost& mHost;
  std::string mOwner;
  std::map<AAX_EProperty, AAX_CPropertyValue> mValues;
};

/** One declared field of an algorithm context. */
struct Field
{
  enum Kind
  {
    kAudioIn,
    kAudioOut,
    kBufferLength,
    kSideChain,
    kMeters,
    kAuxOutputStem,
    kMIDINode,
    kPrivateData
  };
  Field(Kind fieldKind, AAX_CFieldIndex fieldIndex) : kind(fieldKind), index(fieldIndex) {}
  Kind kind;
  AAX_CFieldIndex index;
  AAX_EMIDINodeType nodeType = AAX_eMIDINodeType_LocalInput;
  std::string name;
  uint32_t mask = 0;
  int32_t dataSize = 0;
  int32_t stemFormat = 0;
};

class SimComponentDescriptor : public AAX_IComponentDescriptor
{
public:
  explicit SimComponentDescriptor(SimHost& host) : mHost(host) {}
  AAX_Result AddAudioIn(AAX_CFieldIndex index) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex index) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex index) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex index) override;
  AAX_Result AddMeters(AAX_CFieldIndex index, const AAX_CTypeID* pMeterIDs, uint32_t meterCount) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex index, int32_t stemFormat, const char* pName) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex index, AAX_EMIDINodeType nodeType, const char* pName,
                         uint32_t channelMask) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex index, int32_t dataSize, uint32_t options) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* pProperties) override;

  const std::vector<Field>& Fields() const { return mFields; }
  /** The fields of one kind, in declaration order. */
  std::vector<Field> FieldsOf(Field::Kind kind) const;
  AAX_CProcessProc ProcessProc() const { return mProcessProc; }
  /** The properties registered with the audio procedure (null before). */
  const SimPropertyMap* ProcProperties() const { return mProcProperties; }

private:
  AAX_Result AddField(const std::string& method, const std::string& args, Field field);

  SimHost& mHost;
  std::vector<Field> mFields;
  std::vector<std::unique_ptr<SimPropertyMap>> mPropertyMaps;
  AAX_CProcessProc mProcessProc = nullptr;
  const SimPropertyMap* mProcProperties = nullptr;
};

class SimEffectDescriptor : public AAX_IEffectDescriptor
{
public:
  explicit SimEffectDescriptor(SimHost& host) : mHost(host) {}
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* pComponent) override;
  AAX_Result AddName(const char* pName) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CProcPtr pProc, AAX_CProcPtrID procID) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result SetProperties(AAX_IPropertyMap* pProperties) override;

  const std::vector<std::string>& Names() const { return mNames; }
  const std::vector<uint32_t>& Categories() const { return mCategories; }
  /** The components added, in order. */
  const std::vector<SimComponentDescriptor*>& Components() const { return mComponents; }
  AAX_CProcPtr ProcPtr(AAX_CProcPtrID procID) const;
  AAXCreateEffectParametersProc CreateEffectParameters() const;
  AAXCreateEffectGUIProc CreateEffectGUI() const;

private:
  SimHost& mHost;
  std::vector<std::string> mNames;
  std::vector<uint32_t> mCategories;
  std::vector<std::unique_ptr<SimComponentDescriptor>> mOwnedComponents;
  std::vector<SimComponentDescriptor*> mComponents;
  std::map<AAX_CProcPtrID, AAX_CProcPtr> mProcs;
  std::vector<std::unique_ptr<SimPropertyMap>> mPropertyMaps;
};

/** The host's registration object: the description interface, its services and what it was told. */
class SimHost : public AAX_IACFCollection, public AAX_IACFHostServices
{
public:
  struct Assertion
  {
    std::string file;
    int32_t line;
    std::string note;
  };
  struct TraceLine
  {
    int32_t priority;
    std::string message;
  };

  SimHost() = default;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;
  virtual ~SimHost() = default;

  /** What the host object answers for; by default it offers both its collection and its services. */
  bool mOffersCollection = true;
  bool mOffersServices = true;

  /** The entry point's signature, for libraries loaded at run time. */
  using RegisterPluginProc = ACFRESULT (*)(IACFUnknown*, IACFPluginDefinition**);

  /** Registers the library through its entry point (the one linked in, or one found in a loaded module);
   *  keeps the plug-in definition it receives. */
  AAX_Result Register(RegisterPluginProc registerPlugin = &ACFRegisterPlugin);

  /** The host object as the library sees it. */
  IACFUnknown* Unknown() { return static_cast<AAX_IACFCollection*>(this); }

  // IACFUnknown
  void* QueryInterface(acfIID iid) override;
  // AAX_IACFCollection
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* pEffectID, AAX_IEffectDescriptor* pDescriptor) override;
  AAX_Result SetManufacturerName(const char* pName) override;
  AAX_Result AddPackageName(const char* pName) override;
  AAX_Result SetPackageVersion(uint32_t version) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result SetProperties(AAX_IPropertyMap* pProperties) override;
  // AAX_IACFHostServices
  AAX_Result HandleAssertFailure(const char* pFile, int32_t line, const char* pNote, int32_t flags) override;
  AAX_Result Trace(int32_t priority, const char* pMessage) override;

  CallLog& Log() { return mLog; }
  FaultPlan& Faults() { return mFaults; }

  /** Records a call and applies the fault planned for it: returns the result to give. */
  AAX_Result Check(const std::string& name, const std::string& args);
  /** Records a call that returns an object; true when it is to give null. */
  bool CheckNull(const std::string& name, const std::string& args);

  IACFPluginDefinition* PluginDefinition() const { return mPluginDefinition; }
  /** The effects added, in order, with their ids. */
  const std::vector<std::pair<std::string, SimEffectDescriptor*>>& Effects() const { return mEffects; }
  const SimEffectDescriptor* Effect(const std::string& effectID) const;
  const std::vector<std::string>& PackageNames() const { return mPackageNames; }
  const std::string& ManufacturerName() const { return mManufacturerName; }
  bool HasManufacturerName() const { return mHasManufacturerName; }
  uint32_t PackageVersion() const { return mPackageVersion; }
  bool HasPackageVersion() const { return mHasPackageVersion; }
  std::vector<Assertion> Assertions() const;
  std::vector<TraceLine> Traces() const;

private:
  CallLog mLog;
  FaultPlan mFaults;
  IACFPluginDefinition* mPluginDefinition = nullptr;
  std::vector<std::unique_ptr<SimEffectDescriptor>> mDescriptors;
  std::vector<std::unique_ptr<SimPropertyMap>> mPropertyMaps;
  std::vector<std::pair<std::string, SimEffectDescriptor*>> mEffects;
  std::vector<std::string> mPackageNames;
  std::string mManufacturerName;
  bool mHasManufacturerName = false;
  uint32_t mPackageVersion = 0;
  bool mHasPackageVersion = false;
  mutable std::mutex mServicesMutex;
  std::vector<Assertion> mAssertions;
  std::vector<TraceLine> mTraces;
};

/** The host's transport as the transport node carries it. */
class SimTransportNode : public AAX_IMIDINode, public AAX_ITransport
{
public:
  AAX_ITransport* GetTransport() override { return this; }
  AAX_Result GetCurrentTempo(double* pTempo) const override;
  AAX_Result IsTransportPlaying(bool* pPlaying) const override;
};

/** A MIDI node other than the transport. */
class SimMIDINode final : public AAX_IMIDINode
{
public:
  AAX_ITransport* GetTransport() override { return nullptr; }
};

/** A host window that can take parameter clicks. */
class SimViewContainer : public AAX_IViewContainer
{
public:
  explicit SimViewContainer(CallLog& log) : mLog(log) {}
  /** Whether the host takes parameter clicks itself. */
  bool mHandlesClicks = false;
  void* mWindow = nullptr;

  int32_t GetType() override { return AAX_eViewContainer_Type_NULL; }
  void* GetPtr() override { return mWindow; }
  AAX_Result GetModifiers(uint32_t* pModifiers) override;
  AAX_Result SetViewSize(const AAX_Point& size) override;
  AAX_Result HandleParameterMouseDown(AAX_CParamID paramID, uint32_t modifiers) override;
  AAX_Result HandleParameterMouseDrag(AAX_CParamID paramID, uint32_t modifiers) override;
  AAX_Result HandleParameterMouseUp(AAX_CParamID paramID, uint32_t modifiers) override;

private:
  CallLog& mLog;
};

/** One instance of an effect in one of its components, driven as a host drives it. Construction creates the
 *  effect parameters object; Initialize connects it and builds the algorithm context. */
class SimInstance final : public IACFUnknown, public AAX_IController, public AAX_IAutomationDelegate
{
public:
  /** How the host answers the instance's requests to change a parameter. */
  enum class RequestMode
  {
    kAnswerAtOnce, // update the parameter right away, on the requesting thread
    kQueue         // keep the requests until DeliverRequests()
  };

  /** An instance of a registered effect, in the component of that index. */
  SimInstance(const SimEffectDescriptor& effect, int componentIndex);
  /** An instance of an effect parameters object made elsewhere, in a described component. */
  SimInstance(AAX_IEffectParameters* pEffect, const SimComponentDescriptor& component);
  ~SimInstance();
  SimInstance(const SimInstance&) = delete;
  SimInstance& operator=(const SimInstance&) = delete;

  RequestMode mRequestMode = RequestMode::kAnswerAtOnce;
  /** Offers the automation interface on Initialize (a host without it makes the instance apply requests itself). */
  bool mOffersAutomation = true;

  AAX_IEffectParameters* Effect() const { return mEffect; }
  const SimComponentDescriptor& Component() const { return mComponent; }
  CallLog& Log() { return mLog; }
  int NumInputs() const { return mNumInputs; }
  int NumOutputs() const { return mNumOutputs; }

  /** Initialises the effect at the given rate, then creates and fills the algorithm context. */
  AAX_Result Initialize(AAX_CSampleRate sampleRate);

  /** One audio callback of nFrames through the component's audio procedure. Any thread the test calls it on
   *  stands for the audio thread. */
  void Render(const float* const* inputs, float* const* outputs, int nFrames);
  /** Convenience: renders interleaving-free buffers held in vectors (one per channel). */
  void Render(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs);

  /** The host's update of a parameter (automation, its own controls), on the calling thread. */
  AAX_Result UpdateParameter(const char* paramID, double normalized);
  /** The host's master bypass. */
  AAX_Result SetHostBypass(bool bypassed);
  double ParameterValue(const char* paramID) const;
  /** Answers queued requests in order (RequestMode::kQueue). */
  void DeliverRequests();

  /** The instance's one chunk as the host stores it: header (filled by the host) and data. */
  std::vector<uint8_t> SaveChunk(AAX_Result* pResult = nullptr);
  AAX_Result LoadChunk(const std::vector<uint8_t>& chunk);
  /** True when the instance reports the stored chunk equal to its current settings. */
  bool CompareChunk(const std::vector<uint8_t>& chunk, AAX_Result* pResult = nullptr);
  int32_t NumberOfChanges() const;

  /** The latencies the instance reported, in order. */
  std::vector<int32_t> LatencyReports() const;
  /** Requests the instance sent to automation, as "Touch(id)", "Set(id,value)", "Release(id)". */
  std::vector<std::string> AutomationRequests() const;
  std::vector<std::string> RegisteredParameters() const;

  // IACFUnknown
  void* QueryInterface(acfIID iid) override;
  // AAX_IController
  AAX_Result GetEffectID(AAX_CString* pEffectID) const override;
  AAX_Result GetSampleRate(AAX_CSampleRate* pSampleRate) const override;
  AAX_Result GetInputStemFormat(AAX_EStemFormat* pFormat) const override;
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* pFormat) const override;
  AAX_Result GetSignalLatency(int32_t* pSamples) const override;
  AAX_Result SetSignalLatency(int32_t samples) override;
  // AAX_IAutomationDelegate
  AAX_Result RegisterParameter(AAX_CParamID paramID) override;
  AAX_Result UnregisterParameter(AAX_CParamID paramID) override;
  AAX_Result PostSetValueRequest(AAX_CParamID paramID, double normalized) const override;
  AAX_Result PostCurrentValue(AAX_CParamID paramID, double normalized) const override;
  AAX_Result PostTouchRequest(AAX_CParamID paramID) override;
  AAX_Result PostReleaseRequest(AAX_CParamID paramID) override;

private:
  void BuildContext();

  AAX_IEffectParameters* mEffect = nullptr;
  const SimComponentDescriptor& mComponent;
  mutable CallLog mLog;
  AAX_CSampleRate mSampleRate = 0.f;
  AAX_EStemFormat mInputFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mOutputFormat = AAX_eStemFormat_None;
  int mNumInputs = 0;
  int mNumOutputs = 0;
  AAX_CTypeID mManufacturerID = 0;
  AAX_CTypeID mProductID = 0;
  AAX_CTypeID mPluginID = 0;

  // The algorithm context and what its fields point at.
  std::vector<void*> mContext;
  std::vector<std::vector<uint64_t>> mPrivateBlocks;
  std::vector<float*> mInputPtrs;
  std::vector<float*> mOutputPtrs;
  int32_t mNumSamples = 0;
  SimTransportNode mTransport;
  std::vector<std::unique_ptr<SimMIDINode>> mMIDINodes;

  mutable std::mutex mMutex;
  std::vector<int32_t> mLatencyReports;
  int32_t mLatency = 0;
  mutable std::vector<std::string> mRequests;
  mutable std::vector<std::pair<std::string, double>> mPendingSets;
  std::vector<std::string> mRegistered;
};

/** The editor object of an instance, connected as a host connects it. */
class SimEditor : public IACFUnknown
{
public:
  SimEditor(AAXCreateEffectGUIProc create, SimInstance& instance);
  ~SimEditor();
  SimEditor(const SimEditor&) = delete;
  SimEditor& operator=(const SimEditor&) = delete;

  AAX_IEffectGUI* GUI() const { return mGUI; }
  /** Connects the editor object to its instance. */
  AAX_Result Connect();
  void* QueryInterface(acfIID iid) override;

private:
  AAX_IEffectGUI* mGUI = nullptr;
  SimInstance& mInstance;
  bool mConnected = false;
};

/** Text of a four-character code, e.g. "KlVo". */
std::string FourCCText(AAX_CTypeID id);

/** A chunk record as a host stores it: header with the given id and size, then the data. */
std::vector<uint8_t> MakeChunkRecord(AAX_CTypeID chunkID, const std::vector<uint8_t>& data);
/** The data of a chunk record (fSize bytes after the header). */
std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& record);
/** The header of a chunk record. */
AAX_SPlugInChunkHeader ChunkHeader(const std::vector<uint8_t>& record);

} // namespace aaxsim
