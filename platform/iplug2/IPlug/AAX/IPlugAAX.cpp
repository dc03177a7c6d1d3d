/*
 * Bridges an iPlug plug-in to AAX. Parameter i is published to the host under the decimal ID i+1,
 * built once in the constructor and parsed back by GetParamIdxFromID. Host updates arrive in
 * UpdateParameterNormalizedValue and reach the editor through a queue that OnIdle drains when the
 * view's timer fires, with a full resend when the queue overflowed. State is one chunk keyed by
 * the plug-in's unique ID, and CompareActiveChunk reads a chunk value by value against the current
 * parameters. AAX_CEffectGUI_IPLUG finds the plug-in when the view is created, opens the editor in
 * the host's view container and drives idle work.
 */
#include "IPlugAAX.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AAX_CString.h"
#include "AAX_IController.h"
#include "AAX_IViewContainer.h"

BEGIN_IPLUG_NAMESPACE

IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
: IPlugAPIBase(config, kAPIAAX), IPlugProcessor(config, kAPIAAX)
{
  // IDs are built once and never change, so GetParamIDText can hand out pointers into these
  // strings for the object's life. Example: parameter 0 is "1", parameter 9 is "10".
  mParamIDs.reserve(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i)
    mParamIDs.push_back(std::to_string(i + 1));
}

IPlugAAX::~IPlugAAX() = default;

const char* IPlugAAX::GetParamIDText(int paramIdx) const
{
  // An out-of-range index gets an empty ID rather than an error.
  if (paramIdx < 0 || paramIdx >= static_cast<int>(mParamIDs.size()))
    return "";
  return mParamIDs[static_cast<size_t>(paramIdx)].c_str();
}

int IPlugAAX::GetParamIdxFromID(AAX_CParamID paramID) const
{
  if (!paramID || !*paramID)
    return -1;
  char* end = nullptr;
  const long number = std::strtol(paramID, &end, 10);
  // Trailing text, zero, negatives and numbers past the count are rejected: "3x" or "0" gives -1.
  if (*end != '\0' || number < 1 || number > static_cast<long>(mParamIDs.size()))
    return -1;
  const int paramIdx = static_cast<int>(number - 1);
  // Only the exact text names the parameter ("01", "+1" or " 1" do not).
  return mParamIDs[static_cast<size_t>(paramIdx)] == paramID ? paramIdx : -1;
}

AAX_Result IPlugAAX::EffectInit()
{
  for (int i = 0; i < NParams(); ++i)
  {
    const IParam* pParam = GetParam(i);
    // Stepped parameters report their number of positions: a range of 10 with step 1 gives
    // lround(10) + 1 = 11; continuous ones report 0.
    const int32_t numSteps =
      pParam->GetStepped() ? static_cast<int32_t>(std::lround(pParam->GetRange() / pParam->GetStep())) + 1 : 0;
    // Created under the text ID with the default GetDefault(true) gives, then moved to the
    // parameter's current normalised value.
    AAX_CParameter* pAAXParam = mParameterManager.AddParameter(std::make_unique<AAX_CParameter>(
      GetParamIDText(i), pParam->GetNameForHost(), pParam->GetDefault(true), numSteps, pParam->GetCanAutomate()));
    pAAXParam->UpdateNormalizedValue(pParam->GetNormalized());
  }

  // The component the host runs this instance in decides how many channels are connected.
  AAX_EStemFormat inputFormat = AAX_eStemFormat_None;
  AAX_EStemFormat outputFormat = AAX_eStemFormat_None;
  // If either format query fails, the channel connections stay as they were.
  if (Controller()->GetInputStemFormat(&inputFormat) == AAX_SUCCESS &&
      Controller()->GetOutputStemFormat(&outputFormat) == AAX_SUCCESS)
  {
    // Channels up to each stem's count are connected and the rest of the maximum disconnected: a
    // stereo input on a plug-in with 4 input channels connects 0-1 and disconnects 2-3.
    const int nIn = AAX_STEM_FORMAT_CHANNEL_COUNT(inputFormat);
    const int nOut = AAX_STEM_FORMAT_CHANNEL_COUNT(outputFormat);
    SetChannelConnections(kInput, 0, nIn, true);
    SetChannelConnections(kInput, nIn, MaxNChannels(kInput) - nIn, false);
    SetChannelConnections(kOutput, 0, nOut, true);
    SetChannelConnections(kOutput, nOut, MaxNChannels(kOutput) - nOut, false);
  }

  // A rate that is not a positive number would leave the plug-in unable to size its buffers: keep the last one.
  AAX_CSampleRate sampleRate = 0.f;
  if (Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS && std::isfinite(sampleRate) && sampleRate > 0.f)
    SetSampleRate(sampleRate);

  // Prepared after the rate and channel layout are set above, and before OnReset.
  PrepareProcessing(kMaxConversionFrames);
  OnReset();
  return AAX_SUCCESS;
}

void IPlugAAX::RenderAudio(AAX_SIPlugRenderInfo* pRenderInfo)
{
  // Without buffers or a frame count nothing is rendered and the outputs are left untouched.
  if (!pRenderInfo->mAudioInputs || !pRenderInfo->mAudioOutputs || !pRenderInfo->mNumSamples)
    return;
  const int nFrames = *pRenderInfo->mNumSamples;

  // A block longer than any before: the plug-in is reset (at the same rate) before it processes that block.
  if (nFrames > GetBlockSize())
  {
    // The block size only grows; shorter blocks run without a reset.
    SetBlockSize(nFrames);
    OnReset();
  }

  // The host's master bypass reaches the plug-in as GetBypassed(); the plug-in keeps running and renders it.
  ProcessBuffers(pRenderInfo->mAudioInputs, NChannelsConnected(kInput), pRenderInfo->mAudioOutputs,
                 NChannelsConnected(kOutput), nFrames);
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID paramID, double value, AAX_EUpdateSource source)
{
  // The base class updates its own copy first; a failure there is returned and the plug-in is left
  // unchanged.
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(paramID, value, source);
  if (result != AAX_SUCCESS)
    return result;

  const int paramIdx = GetParamIdxFromID(paramID);
  if (paramIdx >= 0)
  {
    AAX_CParameter* pAAXParam = mParameterManager.GetParameterByID(paramID);
    IParam* pParam = GetParam(paramIdx);
    // An update to the value the parameter already holds (the host's answer to our own request, e.g. after a
    // chunk was set) leaves it as it is: the round trip through the normalised scale could move it by a
    // rounding step, and a restored state would no longer save back byte for byte.
    const double normalized = pAAXParam->GetNormalizedValue();
    if (normalized != pParam->GetNormalized())
      pParam->SetNormalized(normalized);
    // The host's copy follows the value as the parameter keeps it (switches at whole states).
    pAAXParam->UpdateNormalizedValue(pParam->GetNormalized());
    // When the editor queue is full, a flag makes OnIdle resend every parameter instead, so the
    // editor misses no change.
    if (!mParamChangesForEditor.Push(ParamTuple{paramIdx, pParam->Value()}))
      mEditorNeedsFullUpdate.store(true, std::memory_order_release);
    // The change is reported as coming from the host.
    OnParamChange(paramIdx, kHost, -1);
  }
  else if (std::strcmp(paramID, cDefaultMasterBypassID) == 0)
  {
    double bypass = 0.0;
    GetParameterNormalizedValue(paramID, &bypass);
    SetBypassed(bypass >= 0.5);
  }
  // Success is returned for unknown IDs too, once the base class accepted the update.
  return AAX_SUCCESS;
}

void IPlugAAX::OnIdle()
{
  ParamTuple change;
  // exchange reads and clears the flag in one step; the acquire pairs with the release in
  // UpdateParameterNormalizedValue.
  if (mEditorNeedsFullUpdate.exchange(false, std::memory_order_acquire))
  {
    // Queued changes are dropped because the full pass below sends every current value anyway.
    while (mParamChangesForEditor.Pop(change))
    {}
    for (int i = 0; i < NParams(); ++i)
      SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
    return;
  }
  // Otherwise queued changes go to the editor in the order they were pushed.
  while (mParamChangesForEditor.Pop(change))
    SendParameterValueFromDelegate(change.idx, change.value, false);
}

// Touch and release bracket the values InformHostOfParamChange sends between them.
void IPlugAAX::BeginInformHostOfParamChange(int paramIdx) { TouchParameter(GetParamIDText(paramIdx)); }

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // Sent under the parameter's text ID; an out-of-range index sends the empty ID.
  SetParameterNormalizedValue(GetParamIDText(paramIdx), normalizedValue);
}

void IPlugAAX::EndInformHostOfParamChange(int paramIdx) { ReleaseParameter(GetParamIDText(paramIdx)); }

void IPlugAAX::SetLatency(int latency)
{
  // The processor keeps the latency even without a controller; the host is told only when one
  // exists.
  IPlugProcessor::SetLatency(latency);
  if (Controller())
    Controller()->SetSignalLatency(latency);
}

bool IPlugAAX::OfferParamMouseDownToHost(int paramIdx, uint32_t aaxModifiers)
{
  // Without a view container there is no host to ask, so the click stays with the plug-in.
  if (!mViewContainer || paramIdx < 0 || paramIdx >= NParams())
    return false;
  // True only when the host took the click.
  return mViewContainer->HandleParameterMouseDown(GetParamIDText(paramIdx), aaxModifiers) == AAX_SUCCESS;
}

bool IPlugAAX::OfferParamMouseDownToHost(int paramIdx, bool rightButton, bool shift, bool control, bool alt)
{
  // Example: a shift-right click becomes Shift | SecondaryButton.
  uint32_t modifiers = AAX_eModifiers_None;
  if (shift)
    modifiers |= AAX_eModifiers_Shift;
  if (control)
    modifiers |= AAX_eModifiers_Control;
  if (alt)
    modifiers |= AAX_eModifiers_Option;
  if (rightButton)
    modifiers |= AAX_eModifiers_SecondaryButton;
  return OfferParamMouseDownToHost(paramIdx, modifiers);
}

AAX_Result IPlugAAX::GetParameterValueString(AAX_CParamID paramID, AAX_CString* pValueString, int32_t maxLength) const
{
  const int paramIdx = GetParamIdxFromID(paramID);
  // IDs the plug-in does not own, such as the master bypass, go to the base class.
  if (paramIdx < 0)
    return AAX_CEffectParameters::GetParameterValueString(paramID, pValueString, maxLength);
  if (!pValueString)
    return AAX_ERROR_NULL_OBJECT;
  WDL_String display;
  GetParam(paramIdx)->GetDisplayWithLabel(display);
  // A negative maxLength leaves the string whole; otherwise it is truncated to maxLength.
  pValueString->Set(display.Get());
  if (maxLength >= 0)
    pValueString->Truncate(static_cast<uint32_t>(maxLength));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterValueFromString(AAX_CParamID paramID, double* pValue,
                                                 const AAX_CString& valueString) const
{
  const int paramIdx = GetParamIdxFromID(paramID);
  if (paramIdx < 0)
    return AAX_CEffectParameters::GetParameterValueFromString(paramID, pValue, valueString);
  if (!pValue)
    return AAX_ERROR_NULL_OBJECT;
  const IParam* pParam = GetParam(paramIdx);
  *pValue = pParam->ToNormalized(pParam->Constrain(pParam->StringToValue(valueString.Get())));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* pNumChunks) const
{
  if (!pNumChunks)
    return AAX_ERROR_NULL_OBJECT;
  *pNumChunks = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* pChunkID) const
{
  if (!pChunkID)
    return AAX_ERROR_NULL_OBJECT;
  if (index != 0)
  {
    *pChunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *pChunkID = static_cast<AAX_CTypeID>(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* pSize) const
{
  if (!pSize)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *pSize = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  IByteChunk chunk;
  // The size comes from serialising the full state; GetChunk serialises again and must produce the
  // same length to fit the host's buffer.
  SerializeState(chunk);
  *pSize = static_cast<uint32_t>(chunk.Size());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* pChunk) const
{
  if (!pChunk)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;
  IByteChunk chunk;
  SerializeState(chunk);
  pChunk->fSize = chunk.Size();
  // Copies into the host's buffer, whose size the host took from GetChunkSize.
  std::memcpy(pChunk->fData, chunk.GetData(), static_cast<size_t>(chunk.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* pChunk)
{
  if (!pChunk)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;

  IByteChunk chunk;
  chunk.PutBytes(pChunk->fData, pChunk->fSize);
  // Restores from position 0, then pushes each restored value to the host's parameters so both
  // sides agree.
  UnserializeState(chunk, 0);
  for (int i = 0; i < NParams(); ++i)
    SetParameterNormalizedValue(GetParamIDText(i), GetParam(i)->GetNormalized());
  OnRestoreState();
  CountSettingsChange();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* pChunk, AAX_CBoolean* pIsEqual) const
{
  if (!pChunk || !pIsEqual)
    return AAX_ERROR_NULL_OBJECT;
  if (pChunk->fChunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *pIsEqual = 1; // not ours: nothing of ours differs
    return AAX_SUCCESS;
  }

  IByteChunk chunk;
  chunk.PutBytes(pChunk->fData, pChunk->fSize);
  // Differences below what a 32-bit float can show are not changes; a chunk too short to hold every value
  // cannot describe the current settings.
  constexpr float kMaxDifference = 1e-5f;
  bool isEqual = true;
  int pos = 0;
  for (int i = 0; i < NParams() && isEqual; ++i)
  {
    double stored = 0.0;
    // Values are read as doubles from position 0, one per parameter in index order; a negative
    // position means the chunk ran out.
    pos = chunk.Get(&stored, pos);
    if (pos < 0)
      isEqual = false;
    else
      isEqual = std::fabs(static_cast<float>(GetParam(i)->Value()) - static_cast<float>(stored)) < kMaxDifference;
  }
  *pIsEqual = isEqual ? 1 : 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* pViewSize) const
{
  if (!pViewSize)
    return AAX_ERROR_NULL_OBJECT;
  if (!mPlug)
    return AAX_CEffectGUI::GetViewSize(pViewSize);
  // Editor size times its scale: 400 x 300 at scale 1.5 gives 600 x 450.
  pViewSize->horz = static_cast<float>(mPlug->GetEditorWidth()) * mPlug->GetEditorScale();
  pViewSize->vert = static_cast<float>(mPlug->GetEditorHeight()) * mPlug->GetEditorScale();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
  // Drives OnIdle, which sends queued parameter changes to the editor.
  if (mPlug)
    mPlug->OnIdle();
  return AAX_SUCCESS;
}

// dynamic_cast gives null when the effect parameters are not an IPlugAAX; the other methods then
// fall back or do nothing.
void AAX_CEffectGUI_IPLUG::CreateViewContents() { mPlug = dynamic_cast<IPlugAAX*>(GetEffectParameters()); }

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  if (!mPlug)
    return;
  AAX_IViewContainer* pContainer = GetViewContainer();
  mPlug->SetViewContainer(pContainer);
  // The editor opens only when the plug-in has a UI and the container gives a native view pointer.
  if (mPlug->HasUI() && pContainer->GetPtr())
    mPlug->OpenWindow(pContainer->GetPtr());
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mPlug)
    return;
  // The window closes first, while the container it lives in still exists.
  mPlug->CloseWindow();
  mPlug->SetViewContainer(nullptr);
}

END_IPLUG_NAMESPACE
