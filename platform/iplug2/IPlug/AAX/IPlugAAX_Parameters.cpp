/*
 * Describes one AAX component from a setup record and runs its native audio procedure.
 * StaticDescribe declares every field of AAX_SIPlugRenderInfo to the host, turns the record into
 * the component's properties and registers StaticRenderAudio. When the host prepares a context,
 * ResetFieldData writes this object's address into the context's private block. StaticRenderAudio
 * later follows that address to call RenderAudio for each instance. Every host call result is
 * assigned to AAX_CheckedResult, so a failure leaves the routine as an exception rather than as a
 * returned code.
 */
#include "IPlugAAX_Parameters.h"

#include <cstring>

#include "AAX_Exception.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"

BEGIN_IPLUG_NAMESPACE

namespace {
// Turns a null descriptor or property map into a ResultError exception, so callers can dereference
// the result directly.
template <typename T>
T* CheckedObject(T* pObject)
{
  if (!pObject)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
  return pObject;
}

// A MIDI slot is either the node it stands for or, when that node is off, a small private block, so that the
// context has the same layout whatever the setup.
void DescribeMIDISlot(AAX_IComponentDescriptor& comp, AAX_CFieldIndex fieldIndex, bool needed,
                      AAX_EMIDINodeType nodeType, const char* name, uint32_t mask)
{
  AAX_CheckedResult result;
  // With needed false the slot becomes a 4-byte private block (kEmptyMIDISlotSize), so the context
  // keeps the same layout either way.
  if (needed)
    result = comp.AddMIDINode(fieldIndex, nodeType, name, mask);
  else
    result = comp.AddPrivateData(fieldIndex, kEmptyMIDISlotSize, AAX_ePrivateDataOptions_DefaultOptions);
}
} // namespace

AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* pDesc, const AAX_SIPlugSetupInfo& setupInfo)
{
  AAX_IComponentDescriptor& comp = *CheckedObject(CheckedObject(pDesc)->NewComponentDescriptor());
  AAX_CheckedResult result;

  result = comp.AddAudioIn(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioInputs));
  result = comp.AddAudioOut(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs));
  result = comp.AddAudioBufferLength(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumSamples));

  // With zero meters the field is not declared, and the host leaves mMeters null.
  if (setupInfo.mNumMeters > 0)
    result = comp.AddMeters(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mMeters), setupInfo.mMeterIDs,
                            static_cast<uint32_t>(setupInfo.mNumMeters));

  // The count is capped at the 32 entries of the name and format arrays, so a record asking for 40
  // stems declares 32. Every stem uses the mAudioOutputs field.
  for (int i = 0; i < setupInfo.mNumAuxOutputStems && i < kMaxAuxOutputStems; ++i)
    result = comp.AddAuxOutputStem(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs),
                                   setupInfo.mAuxOutputStemFormats[i], setupInfo.mAuxOutputStemNames[i]);

  if (setupInfo.mWantsSideChain)
    result = comp.AddSideChainIn(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mSideChainP));

  DescribeMIDISlot(comp, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mGlobalNode), setupInfo.mNeedsGlobalMIDI,
                   AAX_eMIDINodeType_Global, setupInfo.mGlobalMIDINodeName, setupInfo.mGlobalMIDIEventMask);
  DescribeMIDISlot(comp, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mInputNode), setupInfo.mNeedsInputMIDI,
                   AAX_eMIDINodeType_LocalInput, setupInfo.mInputMIDINodeName, setupInfo.mInputMIDIChannelMask);
  DescribeMIDISlot(comp, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mOutputNode), setupInfo.mNeedsOutputMIDI,
                   AAX_eMIDINodeType_LocalOutput, setupInfo.mOutputMIDINodeName, setupInfo.mOutputMIDIChannelMask);
  // All 15 slots are described. For example, with mNumAdditionalInputMIDINodes set to 2, slots 0
  // and 1 become input nodes sharing the first input's name and mask, and slots 2 to 14 stay
  // empty. Adding i to the field index reaches the i-th array element because each field is one
  // pointer wide.
  for (int i = 0; i < kMaxAdditionalMIDINodes; ++i)
  {
    DescribeMIDISlot(comp, AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAdditionalInputMIDINodes) + i,
                     i < setupInfo.mNumAdditionalInputMIDINodes, AAX_eMIDINodeType_LocalInput,
                     setupInfo.mInputMIDINodeName, setupInfo.mInputMIDIChannelMask);
  }
  // Unlike the MIDI slots above, the transport field gets no empty block when it is off.
  if (setupInfo.mNeedsTransport)
    result = comp.AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mTransportNode), AAX_eMIDINodeType_Transport,
                              setupInfo.mTransportMIDINodeName, kTransportEventMask);

  // Always declared, with the exact size that ResetFieldData checks before it fills the block.
  result =
    comp.AddPrivateData(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData),
                        static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData)), AAX_ePrivateDataOptions_DefaultOptions);

  AAX_IPropertyMap& properties = *CheckedObject(comp.NewPropertyMap());
  result =
    properties.AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setupInfo.mManufacturerID));
  result = properties.AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setupInfo.mProductID));
  result = properties.AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setupInfo.mPluginID));
  // An AudioSuite id is only advertised when the record sets one.
  if (setupInfo.mAudiosuiteID != AAX_TYPE_ID_NONE)
    result = properties.AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                                    static_cast<AAX_CPropertyValue>(setupInfo.mAudiosuiteID));
  result = properties.AddProperty(AAX_eProperty_InputStemFormat, setupInfo.mInputStemFormat);
  result = properties.AddProperty(AAX_eProperty_OutputStemFormat, setupInfo.mOutputStemFormat);
  // Hybrid formats are only added when they differ from AAX_eStemFormat_None.
  if (setupInfo.mHybridInputStemFormat != AAX_eStemFormat_None)
    result = properties.AddProperty(AAX_eProperty_HybridInputStemFormat, setupInfo.mHybridInputStemFormat);
  if (setupInfo.mHybridOutputStemFormat != AAX_eStemFormat_None)
    result = properties.AddProperty(AAX_eProperty_HybridOutputStemFormat, setupInfo.mHybridOutputStemFormat);
  // The side-chain input is always mono.
  if (setupInfo.mWantsSideChain)
    result = properties.AddProperty(AAX_eProperty_SideChainStemFormat, AAX_eStemFormat_Mono);
  result = properties.AddProperty(AAX_eProperty_CanBypass, setupInfo.mCanBypass ? 1 : 0);
  result = properties.AddProperty(AAX_eProperty_LatencyContribution, setupInfo.mLatency);

  result = comp.AddProcessProc_Native(&AAX_CIPlugParameters::StaticRenderAudio, &properties);
  result = pDesc->AddComponent(&comp);
  return result;
}

void AAX_CALLBACK AAX_CIPlugParameters::StaticRenderAudio(void* const inInstancesBegin[], const void* inInstancesEnd)
{
  // The host passes a range of context pointers, one per instance processed in this call.
  for (void* const* pInstance = inInstancesBegin; pInstance < static_cast<void* const*>(inInstancesEnd); ++pInstance)
  {
    auto* pRenderInfo = static_cast<AAX_SIPlugRenderInfo*>(*pInstance);
    // A context whose private block holds no plug-in pointer is skipped, so no null pointer is
    // followed.
    if (pRenderInfo && pRenderInfo->mPrivateData && pRenderInfo->mPrivateData->mPlug)
      pRenderInfo->mPrivateData->mPlug->RenderAudio(pRenderInfo);
  }
}

// Only the private-data field is handled here, and only when the host's block has the expected
// size. Any other field, or a size mismatch, falls through to the base class.
AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex iFieldIndex, void* oData, uint32_t iDataSize) const
{
  if (iFieldIndex == AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData) &&
      iDataSize == sizeof(AAX_SIPlugPrivateData) && oData)
  {
    // The audio procedure reaches this object through its context; the host owns the block.
    static_cast<AAX_SIPlugPrivateData*>(oData)->mPlug = const_cast<AAX_CIPlugParameters*>(this);
    return AAX_SUCCESS;
  }
  return AAX_CEffectParameters::ResetFieldData(iFieldIndex, oData, iDataSize);
}

END_IPLUG_NAMESPACE
