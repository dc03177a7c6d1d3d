// KELVO's AAX effect description: what the Windows deliverable declares when the host registers it.
#include "KELVO_aax_describe.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "AAX_Assert.h"
#include "AAX_ICollection.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_Init.h"
#include "KELVO.h"

namespace {
// One native and one AudioSuite type id per channel configuration, in the order of PLUG_CHANNEL_IO.
const AAX_CTypeID kAAXTypeIDs[] = {AAX_TYPE_IDS};
// Each native id is paired by index with the AudioSuite id at the same position, and the
// static_assert below keeps the two lists the same length so that pairing never reads past either
// array.
const AAX_CTypeID kAAXTypeIDsAudioSuite[] = {AAX_TYPE_IDS_AUDIOSUITE};
static_assert(std::size(kAAXTypeIDs) == std::size(kAAXTypeIDsAudioSuite), "one AudioSuite type id per native type id");

// Only mono (1) and stereo (2) have a stem format here; any other channel count, including 0,
// gives AAX_eStemFormat_None.
AAX_EStemFormat StemFormatForChannels(int nChans)
{
  switch (nChans)
  {
    case 1:
      return AAX_eStemFormat_Mono;
    case 2:
      return AAX_eStemFormat_Stereo;
    default:
      return AAX_eStemFormat_None;
  }
}

// Registered below under kAAX_ProcPtrID_Create_EffectParameters; each call builds a new plug-in
// instance through MakePlug.
AAX_IEffectParameters* AAX_CALLBACK CreateEffectParameters()
{
  AAX_CIPlugParameters* pParams = MakePlug(InstanceInfo());
  return pParams;
}

// Registered below under kAAX_ProcPtrID_Create_EffectGUI, next to the parameters procedure.
AAX_IEffectGUI* AAX_CALLBACK CreateEffectGUI() { return new AAX_CEffectGUI_IPLUG(); }
} // namespace

void FillSetupInfo(const IOConfig& ioConfig, AAX_CTypeID nativeTypeID, AAX_CTypeID audioSuiteTypeID,
                   AAX_SIPlugSetupInfo& setupInfo)
{
  setupInfo.mInputStemFormat = StemFormatForChannels(ioConfig.NChansOnBusSAFE(kInput, 0));
  setupInfo.mOutputStemFormat = StemFormatForChannels(ioConfig.NChansOnBusSAFE(kOutput, 0));
  // The first output bus is the main stem, so it is not counted as an aux stem: with one output
  // bus this is 0.
  setupInfo.mNumAuxOutputStems = ioConfig.NBuses(kOutput) - 1;
  setupInfo.mManufacturerID = PLUG_MFR_ID;
  setupInfo.mProductID = PLUG_UNIQUE_ID;
  setupInfo.mPluginID = nativeTypeID;
  setupInfo.mAudiosuiteID = audioSuiteTypeID;
  setupInfo.mCanBypass = true;
  setupInfo.mNeedsInputMIDI = PLUG_DOES_MIDI_IN;
  setupInfo.mInputMIDINodeName = PLUG_NAME " Midi";
  setupInfo.mInputMIDIChannelMask = 0x0001;
  setupInfo.mNeedsOutputMIDI = PLUG_DOES_MIDI_OUT;
  setupInfo.mOutputMIDINodeName = PLUG_NAME " Midi";
  setupInfo.mOutputMIDIChannelMask = 0x0001;
  setupInfo.mNeedsTransport = true;
  setupInfo.mLatency = 0;
}

AAX_Result DescribeEffect(AAX_ICollection* pC)
{
  AAX_IEffectDescriptor* pDesc = pC->NewDescriptor();
  if (!pDesc)
    return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;

  // The effect's names, one per line, longest first; each is a package name as well. An empty line ends them.
  const char* pName = AAX_PLUG_NAME_STR;
  // With AAX_PLUG_NAME_STR "KELVO\nKELVO", the first pass finds the newline at offset 5 and takes
  // "KELVO". The second pass finds no newline, takes all 5 characters and stops. A trailing
  // newline or an empty line gives an empty name, which ends the loop.
  for (;;)
  {
    const char* pLineEnd = std::strchr(pName, '\n');
    const std::string name(pName, pLineEnd ? static_cast<size_t>(pLineEnd - pName) : std::strlen(pName));
    if (name.empty())
      break;
    // Results are OR-ed together, so any failure leaves err non-zero; the AddPackageName result is
    // not checked.
    err |= pDesc->AddName(name.c_str());
    pC->AddPackageName(name.c_str());
    if (!pLineEnd)
      break;
    pName = pLineEnd + 1;
  }

  err |= pDesc->AddCategory(AAX_PLUG_CATEGORY);

  std::vector<IOConfig> ioConfigs;
  int totalNInChans = 0, totalNOutChans = 0, totalNInBuses = 0, totalNOutBuses = 0;
  IPlugProcessor::ParseChannelIOStr(PLUG_CHANNEL_IO, ioConfigs, totalNInChans, totalNOutChans, totalNInBuses,
                                    totalNOutBuses);

  // The loop stops at whichever list is shorter, the parsed channel configurations or the type
  // ids. With "1-2 2-2" and two ids each, it describes two components.
  for (size_t i = 0; i < ioConfigs.size() && i < std::size(kAAXTypeIDs); ++i)
  {
    AAX_SIPlugSetupInfo setupInfo;
    FillSetupInfo(ioConfigs[i], kAAXTypeIDs[i], kAAXTypeIDsAudioSuite[i], setupInfo);
    err |= AAX_CIPlugParameters::StaticDescribe(pDesc, setupInfo);
    AAX_ASSERT(err == AAX_SUCCESS);
  }

  err |=
    pDesc->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&CreateEffectParameters), kAAX_ProcPtrID_Create_EffectParameters);
  err |= pDesc->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&CreateEffectGUI), kAAX_ProcPtrID_Create_EffectGUI);

  // The effect is added only if every earlier step succeeded, but the maker name and package
  // version below are set in either case.
  if (err == AAX_SUCCESS)
    err = pC->AddEffect(AAX_EFFECT_ID_STR, pDesc);
  AAX_ASSERT(err == AAX_SUCCESS);

  pC->SetManufacturerName(AAX_PLUG_MFR_STR);
  pC->SetPackageVersion(PLUG_VERSION_HEX);
  return err;
}

// Entry point the host calls; all the work is in DescribeEffect.
AAX_Result GetEffectDescriptions(AAX_ICollection* pC) { return DescribeEffect(pC); }
