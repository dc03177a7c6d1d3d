// The framework's AAX data model base: the setup record from which each component is described, the algorithm
// context of the native audio procedure, the component-description routine and the audio procedure itself.
#pragma once

#include <cstdint>

#include "AAX.h"
#include "AAX_CEffectParameters.h"
#include "AAX_Callbacks.h"
#include "IPlugPlatform.h"

class AAX_IEffectDescriptor;
class AAX_IMIDINode;

BEGIN_IPLUG_NAMESPACE

class AAX_CIPlugParameters;

/** Slots for input MIDI nodes beyond the first one. */
static constexpr int kMaxAdditionalMIDINodes = 15;
/** Aux output stems a component can declare. */
static constexpr int kMaxAuxOutputStems = 32;
/** Size of the private data that stands in an unused MIDI slot, so the context keeps one layout. */
static constexpr int32_t kEmptyMIDISlotSize = 4;
/** Event mask of the transport node. */
static constexpr uint32_t kTransportEventMask = 0xFFFF;

/** What a component's audio procedure needs of the instance it runs for. */
struct AAX_SIPlugPrivateData
{
  AAX_CIPlugParameters* mPlug;
};

/** The algorithm context of the native audio procedure. Every field is one pointer wide; the host fills the
 *  fields that the component declared and leaves the others null. */
struct AAX_SIPlugRenderInfo
{
  float** mAudioInputs;
  float** mAudioOutputs;
  int32_t* mNumSamples;
  AAX_IMIDINode* mInputNode;
  AAX_IMIDINode* mOutputNode;
  AAX_IMIDINode* mGlobalNode;
  AAX_IMIDINode* mTransportNode;
  AAX_IMIDINode* mAdditionalInputMIDINodes[kMaxAdditionalMIDINodes];
  AAX_SIPlugPrivateData* mPrivateData;
  float** mMeters;
  int32_t* mSideChainP;
};

/** How one component is described. A fresh record holds the framework's defaults; the plug-in's FillSetupInfo
 *  overwrites what it needs. */
struct AAX_SIPlugSetupInfo
{
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  uint16_t mInputMIDIChannelMask = 0xFFFF;
  int32_t mNumAdditionalInputMIDINodes = 0;
  bool mNeedsOutputMIDI = false;
  const char* mOutputMIDINodeName = "OutputMIDI";
  uint16_t mOutputMIDIChannelMask = 0xFFFF;
  bool mNeedsTransport = false;
  const char* mTransportMIDINodeName = "Transport";
  int32_t mNumMeters = 0;
  const AAX_CTypeID* mMeterIDs = nullptr;
  int32_t mNumAuxOutputStems = 0;
  const char* mAuxOutputStemNames[kMaxAuxOutputStems] = {};
  AAX_EStemFormat mAuxOutputStemFormats[kMaxAuxOutputStems] = {};
  AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mHybridInputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mHybridOutputStemFormat = AAX_eStemFormat_None;
  bool mWantsSideChain = false;
  /** Passed on as the component's AAX_eProperty_CanBypass: the effect handles the host's master bypass. */
  bool mCanBypass = true;
  AAX_CTypeID mManufacturerID = AAX_TYPE_ID_NONE;
  AAX_CTypeID mProductID = AAX_TYPE_ID_NONE;
  AAX_CTypeID mPluginID = AAX_TYPE_ID_NONE;
  AAX_CTypeID mAudiosuiteID = AAX_TYPE_ID_NONE;
  /** Passed on as the component's AAX_eProperty_LatencyContribution. */
  int32_t mLatency = 0;

  AAX_SIPlugSetupInfo()
  {
    for (auto& format : mAuxOutputStemFormats)
      format = AAX_eStemFormat_None;
  }
};

/** The AAX data model base of the framework's plug-in object. */
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  /** The component-description routine: creates a component descriptor, declares the fields of
   *  AAX_SIPlugRenderInfo (MIDI slots whose node is off as empty private data), passes the setup record on as
   *  the component's properties, registers the native audio procedure and adds the component to the effect.
   *  A failing host call raises AAX::Exception::ResultError, so the routine returns AAX_SUCCESS when it returns. */
  static AAX_Result StaticDescribe(AAX_IEffectDescriptor* pDesc, const AAX_SIPlugSetupInfo& setupInfo);

  /** The native audio procedure: runs each instance's RenderAudio with its context. Audio thread. */
  static void AAX_CALLBACK StaticRenderAudio(void* const inInstancesBegin[], const void* inInstancesEnd);

  /** Points the private data of a new context at this object; zeroes every other private field. */
  AAX_Result ResetFieldData(AAX_CFieldIndex iFieldIndex, void* oData, uint32_t iDataSize) const override;

protected:
  /** One block for this instance. Audio thread; must not allocate. */
  virtual void RenderAudio(AAX_SIPlugRenderInfo* pRenderInfo) = 0;
};

END_IPLUG_NAMESPACE
