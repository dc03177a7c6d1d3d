/*
 * A simulated AAX host for tests. SimHost plays the collection and host services that a plug-in's
 * registration procedure calls. Most describing calls, its own and its descriptors', pass through
 * Check, which asks a FaultPlan whether to inject a result or an exception and logs the call to a
 * CallLog. Descriptors and property maps are owned by whoever created them and keep what the
 * plug-in declares. SimInstance creates the effect from a registered descriptor, serves as its
 * controller and automation delegate, builds the context the process procedure reads and saves and
 * loads chunks; SimEditor creates the GUI and connects it to that instance.
 */
#include "AAXSimHost.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace aaxsim {
namespace {
// Quoted for the log, or the word null for a null pointer, so a log tells an empty name from a
// missing one.
std::string Quote(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// Default stream formatting, so 0.5 prints as 0.5 and 1.0 as 1.
std::string Number(double value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string Hex(uint32_t value)
{
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

// Space the host allocates for a chunk record of `size` data bytes: the record type declares one data byte, and
// the data runs past it.
size_t RecordBytes(size_t size) { return std::max(sizeof(AAX_SPlugInChunk), AAX_CHUNK_HEADER_SIZE + size); }
} // namespace

// The top byte of id becomes the first character and the lowest byte the fourth.
std::string FourCCText(AAX_CTypeID id)
{
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i)
    text[static_cast<size_t>(i)] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
  return text;
}

// Builds a complete record with the data after its header; every header field other than size,
// version and chunk ID stays zero.
std::vector<uint8_t> MakeChunkRecord(AAX_CTypeID chunkID, const std::vector<uint8_t>& data)
{
  std::vector<uint8_t> record(RecordBytes(data.size()), 0);
  auto* pChunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  pChunk->fSize = static_cast<int32_t>(data.size());
  pChunk->fVersion = 1;
  pChunk->fChunkID = chunkID;
  // Skipped for empty data, where data() may be null.
  if (!data.empty())
    std::memcpy(pChunk->fData, data.data(), data.size());
  return record;
}

// Copies fSize bytes from the record's data area; the record must hold at least that many, as one
// built by MakeChunkRecord or SaveChunk does.
std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& record)
{
  const auto* pChunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
  const auto* pData = reinterpret_cast<const uint8_t*>(pChunk->fData);
  return std::vector<uint8_t>(pData, pData + pChunk->fSize);
}

// Copied out rather than cast, so the record's bytes need no particular alignment. The caller must
// first check that a full header is present, as RestoreState does.
AAX_SPlugInChunkHeader ChunkHeader(const std::vector<uint8_t>& record)
{
  AAX_SPlugInChunkHeader header;
  std::memcpy(&header, record.data(), sizeof(header));
  return header;
}

// ---- CallLog / FaultPlan

void CallLog::Add(const std::string& name, const std::string& args, AAX_Result result)
{
  // Every CallLog method holds the mutex, so the plug-in and the test can log and read from
  // different threads.
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.push_back(Call{name, args, result});
}

std::vector<Call> CallLog::Calls() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Returns a copy, so a caller can read it while logging goes on.
  return mCalls;
}

std::vector<Call> CallLog::Of(const std::string& name) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<Call> calls;
  for (const auto& call : mCalls)
  {
    if (call.name == name)
      calls.push_back(call);
  }
  return calls;
}

int CallLog::Count(const std::string& name) const { return static_cast<int>(Of(name).size()); }

std::string CallLog::Dump() const
{
  std::ostringstream out;
  for (const auto& call : Calls())
    out << call.name << "(" << call.args << ") -> " << call.result << "\n";
  return out.str();
}

void FaultPlan::Add(const std::string& name, int occurrence, Fault fault)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.push_back(Entry{name, occurrence, std::move(fault)});
}

const Fault* FaultPlan::Next(const std::string& name)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Every call of the name is counted, whether a fault matches or not, so occurrence 2 means the
  // second call since the plan was made.
  const int count = ++mCounts[name];
  for (const auto& entry : mEntries)
  {
    // Occurrence 0 matches every call; any other value matches only the call with that count. The
    // first matching entry in insertion order wins: with entries (name, 0) and then (name, 2), the
    // second call gets the first entry's fault.
    if (entry.name == name && (entry.occurrence == 0 || entry.occurrence == count))
      return &entry.fault;
  }
  return nullptr;
}

// ---- SimHost

AAX_Result SimHost::Check(const std::string& name, const std::string& args)
{
  // Each checked call moves the plan's counter for its name on, whether a fault fires or not.
  const Fault* pFault = mFaults.Next(name);
  if (!pFault)
  {
    mLog.Add(name, args, AAX_SUCCESS);
    return AAX_SUCCESS;
  }
  switch (pFault->kind)
  {
    case Fault::kResult:
      mLog.Add(name, args, pFault->code);
      return pFault->code;
    case Fault::kNull:
      mLog.Add(name, args, AAX_ERROR_NULL_OBJECT);
      return AAX_ERROR_NULL_OBJECT;
    // Both throwing kinds log the call before throwing, so a test can see the call was made even
    // though it never returned.
    case Fault::kThrowStd:
      mLog.Add(name, args, AAX_ERROR_UNKNOWN_EXCEPTION);
      throw std::runtime_error(pFault->what);
    case Fault::kThrowUnknown:
    default:
      mLog.Add(name, args, AAX_ERROR_UNKNOWN_EXCEPTION);
      // Throws an int, which no std::exception handler catches.
      throw 42;
  }
}

// True when the call is to give null: any injected result other than success counts, and thrown
// faults propagate out of here.
bool SimHost::CheckNull(const std::string& name, const std::string& args) { return Check(name, args) != AAX_SUCCESS; }

AAX_Result SimHost::Register(RegisterPluginProc registerPlugin)
{
  mPluginDefinition = nullptr;
  // The stored definition is cleared before the call, so a failed registration leaves none from an
  // earlier one.
  return registerPlugin(Unknown(), &mPluginDefinition);
}

void* SimHost::QueryInterface(acfIID iid)
{
  // Each interface can be withheld by its flag, in which case null is returned as for an unknown
  // ID.
  if (iid == IID_IAAXCollectionV1 && mOffersCollection)
    return static_cast<AAX_IACFCollection*>(this);
  if (iid == IID_IAAXHostServicesV1 && mOffersServices)
    return static_cast<AAX_IACFHostServices*>(this);
  return nullptr;
}

AAX_IEffectDescriptor* SimHost::NewDescriptor()
{
  if (CheckNull("Collection.NewDescriptor", ""))
    return nullptr;
  // The host owns every descriptor it creates; the raw pointers it hands out stay valid while the
  // host lives, since a growing vector moves the unique_ptrs but not their targets.
  mDescriptors.push_back(std::make_unique<SimEffectDescriptor>(*this));
  return mDescriptors.back().get();
}

AAX_Result SimHost::AddEffect(const char* pEffectID, AAX_IEffectDescriptor* pDescriptor)
{
  const AAX_Result result = Check("Collection.AddEffect", Quote(pEffectID));
  if (result == AAX_SUCCESS)
    mEffects.emplace_back(pEffectID ? pEffectID : "", static_cast<SimEffectDescriptor*>(pDescriptor));
  return result;
}

AAX_Result SimHost::SetManufacturerName(const char* pName)
{
  const AAX_Result result = Check("Collection.SetManufacturerName", Quote(pName));
  if (result == AAX_SUCCESS)
  {
    mManufacturerName = pName ? pName : "";
    // The flag tells a name set to empty apart from a name never set.
    mHasManufacturerName = true;
  }
  return result;
}

AAX_Result SimHost::AddPackageName(const char* pName)
{
  const AAX_Result result = Check("Collection.AddPackageName", Quote(pName));
  if (result == AAX_SUCCESS)
    mPackageNames.emplace_back(pName ? pName : "");
  return result;
}

AAX_Result SimHost::SetPackageVersion(uint32_t version)
{
  const AAX_Result result = Check("Collection.SetPackageVersion", Hex(version));
  if (result == AAX_SUCCESS)
  {
    mPackageVersion = version;
    mHasPackageVersion = true;
  }
  return result;
}

AAX_IPropertyMap* SimHost::NewPropertyMap()
{
  if (CheckNull("Collection.NewPropertyMap", ""))
    return nullptr;
  mPropertyMaps.push_back(std::make_unique<SimPropertyMap>(*this, "Collection"));
  return mPropertyMaps.back().get();
}

// The map is not kept; only the call and its result are recorded.
AAX_Result SimHost::SetProperties(AAX_IPropertyMap*) { return Check("Collection.SetProperties", ""); }

AAX_Result SimHost::HandleAssertFailure(const char* pFile, int32_t line, const char* pNote, int32_t)
{
  // Assertions and traces have their own mutex, separate from the call log.
  std::lock_guard<std::mutex> lock(mServicesMutex);
  mAssertions.push_back(Assertion{pFile ? pFile : "", line, pNote ? pNote : ""});
  return AAX_SUCCESS;
}

AAX_Result SimHost::Trace(int32_t priority, const char* pMessage)
{
  std::lock_guard<std::mutex> lock(mServicesMutex);
  mTraces.push_back(TraceLine{priority, pMessage ? pMessage : ""});
  return AAX_SUCCESS;
}

std::vector<SimHost::Assertion> SimHost::Assertions() const
{
  std::lock_guard<std::mutex> lock(mServicesMutex);
  return mAssertions;
}

std::vector<SimHost::TraceLine> SimHost::Traces() const
{
  std::lock_guard<std::mutex> lock(mServicesMutex);
  return mTraces;
}

// The first effect with that ID in registration order, or null.
const SimEffectDescriptor* SimHost::Effect(const std::string& effectID) const
{
  for (const auto& effect : mEffects)
  {
    if (effect.first == effectID)
      return effect.second;
  }
  return nullptr;
}

// ---- Descriptors

AAX_CBoolean SimPropertyMap::GetProperty(AAX_EProperty property, AAX_CPropertyValue* pValue) const
{
  const auto it = mValues.find(property);
  if (it == mValues.end())
    return 0;
  if (pValue)
    *pValue = it->second;
  return 1;
}

AAX_Result SimPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value)
{
  // Logged with the owner's tag, such as Collection, Component or Effect, so that the maps can be
  // told apart.
  const AAX_Result result =
    mHost.Check("PropertyMap.AddProperty", mOwner + "," + std::to_string(property) + "," + std::to_string(value));
  // Adding a property again overwrites the earlier value.
  if (result == AAX_SUCCESS)
    mValues[property] = value;
  return result;
}

AAX_Result SimPropertyMap::RemoveProperty(AAX_EProperty property)
{
  const AAX_Result result = mHost.Check("PropertyMap.RemoveProperty", mOwner + "," + std::to_string(property));
  if (result == AAX_SUCCESS)
    mValues.erase(property);
  return result;
}

AAX_CPropertyValue SimPropertyMap::Get(AAX_EProperty property) const
{
  const auto it = mValues.find(property);
  // A missing property reads as 0, the same as a stored 0.
  return it == mValues.end() ? 0 : it->second;
}

AAX_Result SimComponentDescriptor::AddField(const std::string& method, const std::string& args, Field field)
{
  // Every Add method goes through here, and the field is kept only when the check passes, so an
  // injected fault leaves the layout without it.
  const AAX_Result result = mHost.Check("ComponentDescriptor." + method, args);
  if (result == AAX_SUCCESS)
    mFields.push_back(std::move(field));
  return result;
}

AAX_Result SimComponentDescriptor::AddAudioIn(AAX_CFieldIndex index)
{
  return AddField("AddAudioIn", std::to_string(index), Field{Field::kAudioIn, index});
}

AAX_Result SimComponentDescriptor::AddAudioOut(AAX_CFieldIndex index)
{
  return AddField("AddAudioOut", std::to_string(index), Field{Field::kAudioOut, index});
}

AAX_Result SimComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex index)
{
  return AddField("AddAudioBufferLength", std::to_string(index), Field{Field::kBufferLength, index});
}

AAX_Result SimComponentDescriptor::AddSideChainIn(AAX_CFieldIndex index)
{
  return AddField("AddSideChainIn", std::to_string(index), Field{Field::kSideChain, index});
}

AAX_Result SimComponentDescriptor::AddMeters(AAX_CFieldIndex index, const AAX_CTypeID*, uint32_t meterCount)
{
  Field field{Field::kMeters, index};
  // For meters, dataSize holds the meter count; the meter IDs themselves are not kept.
  field.dataSize = static_cast<int32_t>(meterCount);
  return AddField("AddMeters", std::to_string(index) + "," + std::to_string(meterCount), field);
}

AAX_Result SimComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex index, int32_t stemFormat, const char* pName)
{
  Field field{Field::kAuxOutputStem, index};
  field.stemFormat = stemFormat;
  field.name = pName ? pName : "";
  return AddField("AddAuxOutputStem",
                  std::to_string(index) + "," + Hex(static_cast<uint32_t>(stemFormat)) + "," + Quote(pName), field);
}

AAX_Result SimComponentDescriptor::AddMIDINode(AAX_CFieldIndex index, AAX_EMIDINodeType nodeType, const char* pName,
                                               uint32_t channelMask)
{
  Field field{Field::kMIDINode, index};
  field.nodeType = nodeType;
  field.name = pName ? pName : "";
  field.mask = channelMask;
  return AddField("AddMIDINode",
                  std::to_string(index) + "," + std::to_string(nodeType) + "," + Quote(pName) + "," + Hex(channelMask),
                  field);
}

AAX_Result SimComponentDescriptor::AddPrivateData(AAX_CFieldIndex index, int32_t dataSize, uint32_t options)
{
  Field field{Field::kPrivateData, index};
  field.dataSize = dataSize;
  // options are logged but not stored in the field.
  return AddField("AddPrivateData",
                  std::to_string(index) + "," + std::to_string(dataSize) + "," + std::to_string(options), field);
}

AAX_IPropertyMap* SimComponentDescriptor::NewPropertyMap()
{
  if (mHost.CheckNull("ComponentDescriptor.NewPropertyMap", ""))
    return nullptr;
  mPropertyMaps.push_back(std::make_unique<SimPropertyMap>(mHost, "Component"));
  return mPropertyMaps.back().get();
}

AAX_Result SimComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* pProperties)
{
  const AAX_Result result = mHost.Check("ComponentDescriptor.AddProcessProc_Native", proc ? "proc" : "null");
  if (result == AAX_SUCCESS)
  {
    mProcessProc = proc;
    // Only the last successful call counts: a later one replaces both the procedure and its
    // properties.
    mProcProperties = static_cast<const SimPropertyMap*>(pProperties);
  }
  return result;
}

std::vector<Field> SimComponentDescriptor::FieldsOf(Field::Kind kind) const
{
  std::vector<Field> fields;
  for (const auto& field : mFields)
  {
    if (field.kind == kind)
      fields.push_back(field);
  }
  return fields;
}

AAX_IComponentDescriptor* SimEffectDescriptor::NewComponentDescriptor()
{
  if (mHost.CheckNull("EffectDescriptor.NewComponentDescriptor", ""))
    return nullptr;
  mOwnedComponents.push_back(std::make_unique<SimComponentDescriptor>(mHost));
  return mOwnedComponents.back().get();
}

AAX_Result SimEffectDescriptor::AddComponent(AAX_IComponentDescriptor* pComponent)
{
  // Logged with the index the component will get if it is added.
  const AAX_Result result = mHost.Check("EffectDescriptor.AddComponent", std::to_string(mComponents.size()));
  if (result == AAX_SUCCESS)
    mComponents.push_back(static_cast<SimComponentDescriptor*>(pComponent));
  return result;
}

AAX_Result SimEffectDescriptor::AddName(const char* pName)
{
  const AAX_Result result = mHost.Check("EffectDescriptor.AddName", Quote(pName));
  if (result == AAX_SUCCESS)
    mNames.emplace_back(pName ? pName : "");
  return result;
}

AAX_Result SimEffectDescriptor::AddCategory(uint32_t category)
{
  const AAX_Result result = mHost.Check("EffectDescriptor.AddCategory", Hex(category));
  if (result == AAX_SUCCESS)
    mCategories.push_back(category);
  return result;
}

AAX_Result SimEffectDescriptor::AddProcPtr(AAX_CProcPtr pProc, AAX_CProcPtrID procID)
{
  const AAX_Result result = mHost.Check("EffectDescriptor.AddProcPtr", std::to_string(procID));
  if (result == AAX_SUCCESS)
    mProcs[procID] = pProc;
  // Adding the same ID again replaces the earlier procedure.
  return result;
}

AAX_IPropertyMap* SimEffectDescriptor::NewPropertyMap()
{
  if (mHost.CheckNull("EffectDescriptor.NewPropertyMap", ""))
    return nullptr;
  mPropertyMaps.push_back(std::make_unique<SimPropertyMap>(mHost, "Effect"));
  return mPropertyMaps.back().get();
}

AAX_Result SimEffectDescriptor::SetProperties(AAX_IPropertyMap*)
{
  return mHost.Check("EffectDescriptor.SetProperties", "");
}

AAX_CProcPtr SimEffectDescriptor::ProcPtr(AAX_CProcPtrID procID) const
{
  const auto it = mProcs.find(procID);
  return it == mProcs.end() ? nullptr : it->second;
}

AAXCreateEffectParametersProc SimEffectDescriptor::CreateEffectParameters() const
{
  // Null when the effect registered no procedure under this ID.
  return reinterpret_cast<AAXCreateEffectParametersProc>(ProcPtr(kAAX_ProcPtrID_Create_EffectParameters));
}

AAXCreateEffectGUIProc SimEffectDescriptor::CreateEffectGUI() const
{
  return reinterpret_cast<AAXCreateEffectGUIProc>(ProcPtr(kAAX_ProcPtrID_Create_EffectGUI));
}

// ---- Nodes and view container

AAX_Result SimTransportNode::GetCurrentTempo(double* pTempo) const
{
  // A fixed transport: tempo 120 and never playing.
  if (pTempo)
    *pTempo = 120.0;
  return AAX_SUCCESS;
}

AAX_Result SimTransportNode::IsTransportPlaying(bool* pPlaying) const
{
  if (pPlaying)
    *pPlaying = false;
  return AAX_SUCCESS;
}

AAX_Result SimViewContainer::GetModifiers(uint32_t* pModifiers)
{
  if (pModifiers)
    *pModifiers = 0;
  return AAX_SUCCESS;
}

AAX_Result SimViewContainer::SetViewSize(const AAX_Point& size)
{
  // Logged directly rather than through Check, so no fault can be planned for it.
  mLog.Add("ViewContainer.SetViewSize", Number(size.horz) + "," + Number(size.vert), AAX_SUCCESS);
  return AAX_SUCCESS;
}

AAX_Result SimViewContainer::HandleParameterMouseDown(AAX_CParamID paramID, uint32_t modifiers)
{
  // Mouse calls succeed only when the container is set to handle clicks; otherwise they return
  // AAX_ERROR_UNIMPLEMENTED. Either way the call is logged.
  const AAX_Result result = mHandlesClicks ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
  mLog.Add("ViewContainer.HandleParameterMouseDown", Quote(paramID) + "," + Hex(modifiers), result);
  return result;
}

AAX_Result SimViewContainer::HandleParameterMouseDrag(AAX_CParamID paramID, uint32_t modifiers)
{
  const AAX_Result result = mHandlesClicks ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
  mLog.Add("ViewContainer.HandleParameterMouseDrag", Quote(paramID) + "," + Hex(modifiers), result);
  return result;
}

AAX_Result SimViewContainer::HandleParameterMouseUp(AAX_CParamID paramID, uint32_t modifiers)
{
  const AAX_Result result = mHandlesClicks ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
  mLog.Add("ViewContainer.HandleParameterMouseUp", Quote(paramID) + "," + Hex(modifiers), result);
  return result;
}

// ---- SimInstance

SimInstance::SimInstance(const SimEffectDescriptor& effect, int componentIndex)
: SimInstance(effect.CreateEffectParameters() ? effect.CreateEffectParameters()() : nullptr,
              *effect.Components().at(static_cast<size_t>(componentIndex)))
{}

// The instance takes the effect object and releases it in the destructor; a null effect throws
// before anything is read from the component.
SimInstance::SimInstance(AAX_IEffectParameters* pEffect, const SimComponentDescriptor& component)
: mEffect(pEffect), mComponent(component)
{
  if (!mEffect)
    throw std::runtime_error("the effect's creation procedure gave no object");
  // Without processing properties, the stem formats and the IDs written into saved chunks keep
  // their member initialisers.
  if (const SimPropertyMap* pProperties = mComponent.ProcProperties())
  {
    mInputFormat = static_cast<AAX_EStemFormat>(pProperties->Get(AAX_eProperty_InputStemFormat));
    mOutputFormat = static_cast<AAX_EStemFormat>(pProperties->Get(AAX_eProperty_OutputStemFormat));
    mManufacturerID = static_cast<AAX_CTypeID>(pProperties->Get(AAX_eProperty_ManufacturerID));
    mProductID = static_cast<AAX_CTypeID>(pProperties->Get(AAX_eProperty_ProductID));
    mPluginID = static_cast<AAX_CTypeID>(pProperties->Get(AAX_eProperty_PlugInID_Native));
  }
  // Channel counts come from the stem formats, e.g. a stereo input gives two input pointers.
  mNumInputs = AAX_STEM_FORMAT_CHANNEL_COUNT(mInputFormat);
  mNumOutputs = AAX_STEM_FORMAT_CHANNEL_COUNT(mOutputFormat);
}

SimInstance::~SimInstance()
{
  // Undoes Initialize and then construction, in that order.
  mEffect->Uninitialize();
  mEffect->Release();
}

AAX_Result SimInstance::Initialize(AAX_CSampleRate sampleRate)
{
  mSampleRate = sampleRate;
  // The instance passes itself as the controller. BuildContext runs after Initialize, even when it
  // fails, because the build calls ResetFieldData on the effect.
  const AAX_Result result = mEffect->Initialize(this);
  BuildContext();
  return result;
}

void SimInstance::BuildContext()
{
  // The context is an array of pointers indexed by field index and sized by the largest index:
  // fields at 0, 1 and 4 give five slots, with 2 and 3 left null.
  AAX_CFieldIndex maxIndex = -1;
  for (const auto& field : mComponent.Fields())
    maxIndex = std::max(maxIndex, field.index);
  mContext.assign(static_cast<size_t>(maxIndex + 1), nullptr);
  mPrivateBlocks.clear();
  mMIDINodes.clear();
  mInputPtrs.assign(static_cast<size_t>(mNumInputs), nullptr);
  mOutputPtrs.assign(static_cast<size_t>(mNumOutputs), nullptr);

  for (const auto& field : mComponent.Fields())
  {
    // When two fields share an index, the later one overwrites the slot.
    void*& slot = mContext[static_cast<size_t>(field.index)];
    switch (field.kind)
    {
      case Field::kAudioIn:
        // The audio slots point at arrays of channel pointers that Render refills before each
        // call, so the context itself stays the same from block to block.
        slot = mInputPtrs.data();
        break;
      case Field::kAudioOut:
        slot = mOutputPtrs.data();
        break;
      case Field::kBufferLength:
        slot = &mNumSamples;
        break;
      case Field::kMIDINode:
        if (field.nodeType == AAX_eMIDINodeType_Transport)
          slot = static_cast<AAX_IMIDINode*>(&mTransport);
        else
        {
          mMIDINodes.push_back(std::make_unique<SimMIDINode>());
          slot = static_cast<AAX_IMIDINode*>(mMIDINodes.back().get());
        }
        break;
      case Field::kPrivateData:
      {
        // The byte size is rounded up to whole elements of eight: 20 bytes give 3 elements.
        mPrivateBlocks.emplace_back((static_cast<size_t>(field.dataSize) + 7) / 8, 0);
        void* pBlock = mPrivateBlocks.back().data();
        // The effect writes the block's initial contents before any processing.
        mEffect->ResetFieldData(field.index, pBlock, static_cast<uint32_t>(field.dataSize));
        slot = pBlock;
        break;
      }
      case Field::kSideChain:
      case Field::kMeters:
      case Field::kAuxOutputStem:
        break; // none of these is used by the effects this host runs
    }
  }
}

void SimInstance::Render(const float* const* inputs, float* const* outputs, int nFrames)
{
  // Reads the first mNumInputs and mNumOutputs entries, so the caller must pass at least that many
  // channels.
  for (int c = 0; c < mNumInputs; ++c)
    mInputPtrs[static_cast<size_t>(c)] = const_cast<float*>(inputs[c]);
  for (int c = 0; c < mNumOutputs; ++c)
    mOutputPtrs[static_cast<size_t>(c)] = outputs[c];
  mNumSamples = nFrames;
  // The process procedure takes a range of instance contexts; here the range always holds exactly
  // one.
  void* instances[1] = {mContext.data()};
  mComponent.ProcessProc()(instances, instances + 1);
}

void SimInstance::Render(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs)
{
  // At most 8 channels each way. The frame count is the length of the last input vector, 0 with no
  // inputs, and every output is resized to it.
  const float* in[8] = {};
  float* out[8] = {};
  int nFrames = 0;
  for (size_t c = 0; c < inputs.size() && c < 8; ++c)
  {
    in[c] = inputs[c].data();
    nFrames = static_cast<int>(inputs[c].size());
  }
  for (size_t c = 0; c < outputs.size() && c < 8; ++c)
  {
    outputs[c].resize(static_cast<size_t>(nFrames));
    out[c] = outputs[c].data();
  }
  Render(in, out, nFrames);
}

AAX_Result SimInstance::UpdateParameter(const char* paramID, double normalized)
{
  // Applied as though the change came from the host's parameter control.
  return mEffect->UpdateParameterNormalizedValue(paramID, normalized, AAX_eUpdateSource_Parameter);
}

AAX_Result SimInstance::SetHostBypass(bool bypassed)
{
  AAX_CString bypassID;
  // Asks the effect for the ID of its bypass parameter, then sets that parameter to 1 or 0.
  mEffect->GetMasterBypassParameter(&bypassID);
  return UpdateParameter(bypassID.Get(), bypassed ? 1.0 : 0.0);
}

double SimInstance::ParameterValue(const char* paramID) const
{
  // Stays -1 when the effect does not write a value.
  double value = -1.0;
  mEffect->GetParameterNormalizedValue(paramID, &value);
  return value;
}

void SimInstance::DeliverRequests()
{
  std::vector<std::pair<std::string, double>> pending;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // The queue is swapped out under the lock and applied outside it, so an update that posts a
    // new request does not block on the same mutex.
    pending.swap(mPendingSets);
  }
  for (const auto& request : pending)
    UpdateParameter(request.first.c_str(), request.second);
}

std::vector<uint8_t> SimInstance::SaveChunk(AAX_Result* pResult)
{
  AAX_Result result = AAX_SUCCESS;
  std::vector<uint8_t> record;
  int32_t numChunks = 0;
  AAX_CTypeID chunkID = 0;
  uint32_t size = 0;
  // Only the first chunk is saved. The chain stops at the first failing call and result keeps that
  // error; with no chunks, the record is empty and the result is success.
  if ((result = mEffect->GetNumberOfChunks(&numChunks)) == AAX_SUCCESS && numChunks > 0 &&
      (result = mEffect->GetChunkIDFromIndex(0, &chunkID)) == AAX_SUCCESS &&
      (result = mEffect->GetChunkSize(chunkID, &size)) == AAX_SUCCESS)
  {
    // The buffer is sized for the reported size; GetChunk may write less and lower fSize.
    record.assign(RecordBytes(size), 0);
    auto* pChunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    pChunk->fSize = static_cast<int32_t>(size);
    pChunk->fVersion = 1;
    pChunk->fManufacturerID = mManufacturerID;
    pChunk->fProductID = mProductID;
    pChunk->fPlugInID = mPluginID;
    pChunk->fChunkID = chunkID;
    std::memcpy(pChunk->fName, "SimHost", 8);
    result = mEffect->GetChunk(chunkID, pChunk);
    // A failure, or a size outside 0..size, empties the record; otherwise the record is cut to the
    // size actually written: reported 100, written 60, leaves the header plus 60 bytes.
    if (result != AAX_SUCCESS || pChunk->fSize < 0 || static_cast<uint32_t>(pChunk->fSize) > size)
      record.clear();
    else
      record.resize(RecordBytes(static_cast<size_t>(pChunk->fSize)));
  }
  if (pResult)
    *pResult = result;
  return record;
}

AAX_Result SimInstance::LoadChunk(const std::vector<uint8_t>& chunk)
{
  const auto* pChunk = reinterpret_cast<const AAX_SPlugInChunk*>(chunk.data());
  // The effect gets the record's own chunk ID, so the record must hold a full header.
  return mEffect->SetChunk(pChunk->fChunkID, pChunk);
}

bool SimInstance::CompareChunk(const std::vector<uint8_t>& chunk, AAX_Result* pResult)
{
  AAX_CBoolean isEqual = 0;
  const AAX_Result result =
    mEffect->CompareActiveChunk(reinterpret_cast<const AAX_SPlugInChunk*>(chunk.data()), &isEqual);
  if (pResult)
    *pResult = result;
  return isEqual != 0;
}

int32_t SimInstance::NumberOfChanges() const
{
  // Stays -1 when the effect does not set the count.
  int32_t changes = -1;
  mEffect->GetNumberOfChanges(&changes);
  return changes;
}

std::vector<int32_t> SimInstance::LatencyReports() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mLatencyReports;
}

std::vector<std::string> SimInstance::AutomationRequests() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests;
}

std::vector<std::string> SimInstance::RegisteredParameters() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRegistered;
}

void* SimInstance::QueryInterface(acfIID iid)
{
  // The controller is always offered; automation only while it is enabled.
  if (iid == IID_IAAXControllerV1)
    return static_cast<AAX_IController*>(this);
  if (iid == IID_IAAXAutomationDelegateV1 && mOffersAutomation)
    return static_cast<AAX_IAutomationDelegate*>(this);
  return nullptr;
}

AAX_Result SimInstance::GetEffectID(AAX_CString* pEffectID) const
{
  mLog.Add("Controller.GetEffectID", "", AAX_SUCCESS);
  // Every instance reports the same effect ID.
  if (pEffectID)
    pEffectID->Set("sim.effect");
  return AAX_SUCCESS;
}

AAX_Result SimInstance::GetSampleRate(AAX_CSampleRate* pSampleRate) const
{
  mLog.Add("Controller.GetSampleRate", "", AAX_SUCCESS);
  if (pSampleRate)
    *pSampleRate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result SimInstance::GetInputStemFormat(AAX_EStemFormat* pFormat) const
{
  mLog.Add("Controller.GetInputStemFormat", "", AAX_SUCCESS);
  if (pFormat)
    *pFormat = mInputFormat;
  return AAX_SUCCESS;
}

AAX_Result SimInstance::GetOutputStemFormat(AAX_EStemFormat* pFormat) const
{
  mLog.Add("Controller.GetOutputStemFormat", "", AAX_SUCCESS);
  if (pFormat)
    *pFormat = mOutputFormat;
  return AAX_SUCCESS;
}

AAX_Result SimInstance::GetSignalLatency(int32_t* pSamples) const
{
  // Latency is read and written under the lock, so a reader on another thread sees a whole value.
  std::lock_guard<std::mutex> lock(mMutex);
  if (pSamples)
    *pSamples = mLatency;
  return AAX_SUCCESS;
}

AAX_Result SimInstance::SetSignalLatency(int32_t samples)
{
  mLog.Add("Controller.SetSignalLatency", std::to_string(samples), AAX_SUCCESS);
  std::lock_guard<std::mutex> lock(mMutex);
  mLatency = samples;
  // Every report is kept, so tests can check the sequence as well as the last value.
  mLatencyReports.push_back(samples);
  return AAX_SUCCESS;
}

AAX_Result SimInstance::RegisterParameter(AAX_CParamID paramID)
{
  mLog.Add("Automation.RegisterParameter", Quote(paramID), AAX_SUCCESS);
  std::lock_guard<std::mutex> lock(mMutex);
  mRegistered.emplace_back(paramID ? paramID : "");
  return AAX_SUCCESS;
}

AAX_Result SimInstance::UnregisterParameter(AAX_CParamID paramID)
{
  mLog.Add("Automation.UnregisterParameter", Quote(paramID), AAX_SUCCESS);
  std::lock_guard<std::mutex> lock(mMutex);
  // Removes every copy of the ID, not only the first.
  mRegistered.erase(std::remove(mRegistered.begin(), mRegistered.end(), std::string(paramID ? paramID : "")),
                    mRegistered.end());
  return AAX_SUCCESS;
}

AAX_Result SimInstance::PostSetValueRequest(AAX_CParamID paramID, double normalized) const
{
  mLog.Add("Automation.PostSetValueRequest", Quote(paramID) + "," + Number(normalized), AAX_SUCCESS);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Every request is recorded, whether queued or not.
    mRequests.push_back("Set(" + std::string(paramID) + "," + Number(normalized) + ")");
    // In queue mode the value waits for DeliverRequests; otherwise it is applied at once, after
    // the lock is released, because the update may call back into this object.
    if (mRequestMode == RequestMode::kQueue)
    {
      mPendingSets.emplace_back(paramID, normalized);
      return AAX_SUCCESS;
    }
  }
  // The host answers a request by updating the parameter.
  return mEffect->UpdateParameterNormalizedValue(paramID, normalized, AAX_eUpdateSource_Parameter);
}

AAX_Result SimInstance::PostCurrentValue(AAX_CParamID paramID, double normalized) const
{
  mLog.Add("Automation.PostCurrentValue", Quote(paramID) + "," + Number(normalized), AAX_SUCCESS);
  // Only logged; a current value does not change the parameter.
  return AAX_SUCCESS;
}

AAX_Result SimInstance::PostTouchRequest(AAX_CParamID paramID)
{
  mLog.Add("Automation.PostTouchRequest", Quote(paramID), AAX_SUCCESS);
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.push_back("Touch(" + std::string(paramID) + ")");
  return AAX_SUCCESS;
}

AAX_Result SimInstance::PostReleaseRequest(AAX_CParamID paramID)
{
  mLog.Add("Automation.PostReleaseRequest", Quote(paramID), AAX_SUCCESS);
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.push_back("Release(" + std::string(paramID) + ")");
  return AAX_SUCCESS;
}

// ---- SimEditor

SimEditor::SimEditor(AAXCreateEffectGUIProc create, SimInstance& instance)
: mGUI(create ? create() : nullptr), mInstance(instance)
{
  if (!mGUI)
    throw std::runtime_error("the effect's editor procedure gave no object");
}

SimEditor::~SimEditor()
{
  // Uninitialize runs only after a successful Connect, while Release always runs.
  if (mConnected)
    mGUI->Uninitialize();
  mGUI->Release();
}

AAX_Result SimEditor::Connect()
{
  // The editor passes itself to the GUI as its host-side object.
  const AAX_Result result = mGUI->Initialize(this);
  mConnected = result == AAX_SUCCESS;
  return result;
}

void* SimEditor::QueryInterface(acfIID iid)
{
  if (iid == IID_IAAXControllerV1)
    return static_cast<AAX_IController*>(&mInstance);
  // When asked for the effect parameters interface, it hands back the effect object itself.
  if (iid == IID_IAAXEffectParametersV1)
    return mInstance.Effect();
  return nullptr;
}

} // namespace aaxsim
