/*
 * Base data model for one effect instance. It answers the host's parameter queries from a
 * parameter manager, sends edits made on the plug-in's side to the host's automation, and counts
 * settings changes. Initialize requires a controller, takes an optional automation delegate,
 * rebuilds the manager with the master bypass parameter and then hands over to EffectInit;
 * Uninitialize empties it again. Plug-in edits go out as requests through
 * SetParameterNormalizedValue, TouchParameter and ReleaseParameter, and the host's answer arrives
 * at UpdateParameterNormalizedValue. Chunks are not supported: none is reported and every chunk id
 * is refused.
 */
#include "AAX_CEffectParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ACFAPI.h"
#include "AAX_CString.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IController.h"
#include "AAX_Init.h"

namespace {
// The getters' common answers: a null output pointer, an unknown parameter id, otherwise read's result.
template <class T, class Read>
AAX_Result ReadParameter(const AAX_CParameterManager& manager, AAX_CParamID paramID, T* pOut, Read read)
{
  if (!pOut)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* pParameter = manager.GetParameterByID(paramID);
  if (!pParameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // read fills the output through the reference; its result is what the host receives, and every
  // caller here returns AAX_SUCCESS from it.
  return read(*pParameter, *pOut);
}
} // namespace

// Construction and destruction bracket the live-object count, so ACFCanUnloadNow answers ACF_FALSE
// while any instance exists.
AAX_CEffectParameters::AAX_CEffectParameters() { AAX::AddLiveObject(); }

AAX_CEffectParameters::~AAX_CEffectParameters() { AAX::RemoveLiveObject(); }

uint32_t AAX_CEffectParameters::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t AAX_CEffectParameters::Release()
{
  const uint32_t remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0)
    delete this;
  return remaining;
}

AAX_Result AAX_CEffectParameters::Initialize(IACFUnknown* iController)
{
  if (!iController)
    return AAX_ERROR_NULL_OBJECT;
  mController = static_cast<AAX_IController*>(iController->QueryInterface(IID_IAAXControllerV1));
  // The controller is mandatory, but a missing automation delegate is allowed; edits are then
  // applied directly instead of being requested from the host.
  if (!mController)
    return AAX_ERROR_NULL_OBJECT;
  mAutomationDelegate =
    static_cast<AAX_IAutomationDelegate*>(iController->QueryInterface(IID_IAAXAutomationDelegateV1));

  // Emptying first lets a repeated Initialize start from an empty list instead of adding the
  // bypass parameter a second time.
  mParameterManager.RemoveAllParameters();
  mParameterManager.Initialize(mAutomationDelegate);
  // The bypass is registered under the id that GetMasterBypassParameter reports, before EffectInit
  // runs, and its two value strings feed GetParameterValueString.
  mParameterManager.AddParameter(std::make_unique<AAX_CParameter>(cDefaultMasterBypassID, "Master Bypass", 0.0, 2, true,
                                                                  std::vector<std::string>{"Off", "On"}));
  // Whatever EffectInit returns becomes the result of Initialize.
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  mParameterManager.RemoveAllParameters();
  mParameterManager.Initialize(nullptr);
  mAutomationDelegate = nullptr;
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* oNumControls) const
{
  if (!oNumControls)
    return AAX_ERROR_NULL_OBJECT;
  *oNumControls = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_CString* oIDString) const
{
  if (!oIDString)
    return AAX_ERROR_NULL_OBJECT;
  oIDString->Set(cDefaultMasterBypassID);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const
{
  if (!oControlIndex)
    return AAX_ERROR_NULL_OBJECT;
  *oControlIndex = mParameterManager.GetParameterIndex(iParameterID);
  // The manager signals an unknown id with a negative index; that index is still written to the
  // output before the error is returned.
  return *oControlIndex < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t iControlIndex, AAX_CString* oParameterIDString) const
{
  if (!oParameterIDString)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* pParameter = mParameterManager.GetParameter(iControlIndex);
  if (!pParameter)
    return AAX_ERROR_INVALID_PARAMETER_INDEX;
  oParameterIDString->Set(pParameter->Identifier());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID iParameterID, AAX_CString* oName) const
{
  return ReadParameter(mParameterManager, iParameterID, oName, [](const AAX_CParameter& parameter, AAX_CString& name) {
    name.Set(parameter.Name());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID iParameterID, AAX_CBoolean* oAutomatable) const
{
  return ReadParameter(mParameterManager, iParameterID, oAutomatable,
                       [](const AAX_CParameter& parameter, AAX_CBoolean& automatable) {
                         automatable = parameter.Automatable() ? 1 : 0;
                         return AAX_SUCCESS;
                       });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID iParameterID, int32_t* oNumSteps) const
{
  return ReadParameter(mParameterManager, iParameterID, oNumSteps,
                       [](const AAX_CParameter& parameter, int32_t& numSteps) {
                         numSteps = parameter.GetNumberOfSteps();
                         return AAX_SUCCESS;
                       });
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID iParameterID, AAX_CString* oValueString,
                                                          int32_t iMaxLength) const
{
  if (!oValueString)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* pParameter = mParameterManager.GetParameterByID(iParameterID);
  if (!pParameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  const double value = pParameter->GetNormalizedValue();
  const auto& names = pParameter->ValueStrings();
  // Value names apply only to stepped parameters that have them: the normalized value is spread
  // over the steps. For the bypass (2 steps), 1.0 gives lround(1.0) = 1, "On", and 0.4 gives
  // lround(0.4) = 0, "Off".
  if (!names.empty() && pParameter->GetNumberOfSteps() > 1)
  {
    const auto state = static_cast<size_t>(std::lround(value * (pParameter->GetNumberOfSteps() - 1)));
    // If there are more steps than names, an index past the list yields an empty string.
    oValueString->Set(state < names.size() ? names[state].c_str() : "");
  }
  else
  {
    // Otherwise the normalized value itself is printed to three decimals, e.g. 0.25 becomes
    // "0.250".
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    oValueString->Set(text);
  }
  // A negative iMaxLength leaves the text untruncated.
  if (iMaxLength >= 0)
    oValueString->Truncate(static_cast<uint32_t>(iMaxLength));
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                                              const AAX_CString& iValueString) const
{
  if (!oValue)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* pParameter = mParameterManager.GetParameterByID(iParameterID);
  if (!pParameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  const auto& names = pParameter->ValueStrings();
  // Names are matched exactly first, using the step mapping in reverse: with 2 steps, "On" at
  // index 1 gives 1 / 1 = 1.0.
  for (size_t i = 0; i < names.size() && pParameter->GetNumberOfSteps() > 1; ++i)
  {
    if (names[i] == iValueString.Get())
    {
      *oValue = static_cast<double>(i) / (pParameter->GetNumberOfSteps() - 1);
      return AAX_SUCCESS;
    }
  }
  char* end = nullptr;
  // Otherwise the text is read as a number. Text with no leading number, or NaN, is refused, and
  // trailing text is ignored ("0.5dB" gives 0.5). The result is clamped to 0..1, so "1.7" gives
  // 1.0 and "-3" gives 0.0.
  const double value = std::strtod(iValueString.Get(), &end);
  if (end == iValueString.Get() || std::isnan(value))
    return AAX_ERROR_INVALID_STRING_CONVERSION;
  *oValue = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const
{
  return ReadParameter(mParameterManager, iParameterID, oValuePtr, [](const AAX_CParameter& parameter, double& value) {
    value = parameter.GetNormalizedValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const
{
  return ReadParameter(mParameterManager, iParameterID, oValuePtr, [](const AAX_CParameter& parameter, double& value) {
    value = parameter.GetNormalizedDefaultValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue)
{
  // The id is checked before anything reaches the host. With a delegate, the value is only
  // requested and changes when the host calls UpdateParameterNormalizedValue. Without one, the
  // value is applied at once as a parameter update.
  if (!mParameterManager.GetParameterByID(iParameterID))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  if (mAutomationDelegate)
    return mAutomationDelegate->PostSetValueRequest(iParameterID, iValue);
  return UpdateParameterNormalizedValue(iParameterID, iValue, AAX_eUpdateSource_Parameter);
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                                                 AAX_EUpdateSource)
{
  // Every update source is handled alike, and each accepted update counts as one settings change
  // for GetNumberOfChanges.
  AAX_CParameter* pParameter = mParameterManager.GetParameterByID(iParameterID);
  if (!pParameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  pParameter->UpdateNormalizedValue(iValue);
  CountSettingsChange();
  return AAX_SUCCESS;
}

// Zero chunks are reported, consistent with the chunk calls below, which refuse every index and
// id.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* oNumChunks) const
{
  if (!oNumChunks)
    return AAX_ERROR_NULL_OBJECT;
  *oNumChunks = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* oChunkID) const
{
  // The output is zeroed even though the call fails.
  if (oChunkID)
    *oChunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* oSize) const
{
  if (oSize)
    *oSize = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean* oIsEqual) const
{
  if (!oIsEqual)
    return AAX_ERROR_NULL_OBJECT;
  *oIsEqual = 1; // no chunk of ours can differ
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* oNumChanges) const
{
  if (!oNumChanges)
    return AAX_ERROR_NULL_OBJECT;
  *oNumChanges = mNumPlugInChanges.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* oData, uint32_t iDataSize) const
{
  if (!oData)
    return AAX_ERROR_NULL_OBJECT;
  // Every byte of the field is zeroed, whatever iFieldIndex it is.
  std::memset(oData, 0, iDataSize);
  return AAX_SUCCESS;
}

// Touch and release bracket an edit gesture for the host's automation; without a delegate they
// succeed and send nothing, but an unknown id is still refused.
AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID iParameterID)
{
  if (!mParameterManager.GetParameterByID(iParameterID))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  return mAutomationDelegate ? mAutomationDelegate->PostTouchRequest(iParameterID) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID iParameterID)
{
  if (!mParameterManager.GetParameterByID(iParameterID))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  return mAutomationDelegate ? mAutomationDelegate->PostReleaseRequest(iParameterID) : AAX_SUCCESS;
}
