// Base of an effect's data model: reference counting, the parameter set with its host protocol, the master
// bypass parameter, the change count and the chunk operations (by default: no chunks). A framework derives from
// it and implements EffectInit, the chunks and the private fields of its algorithm context.
#pragma once

#include <atomic>

#include "AAX_CParameter.h"
#include "AAX_IEffectParameters.h"

class AAX_IController;
class AAX_IAutomationDelegate;

/** Id of the master bypass parameter that every effect parameters object declares. */
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  uint32_t AddRef() override;
  uint32_t Release() override;

  /** Takes the controller and the automation delegate, declares the master bypass parameter, then EffectInit. */
  AAX_Result Initialize(IACFUnknown* iController) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(int32_t* oNumControls) const override;
  AAX_Result GetMasterBypassParameter(AAX_CString* oIDString) const override;
  AAX_Result GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const override;
  AAX_Result GetParameterIDFromIndex(int32_t iControlIndex, AAX_CString* oParameterIDString) const override;
  AAX_Result GetParameterName(AAX_CParamID iParameterID, AAX_CString* oName) const override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID iParameterID, AAX_CBoolean* oAutomatable) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID iParameterID, int32_t* oNumSteps) const override;
  /** The state's name for a parameter with named states, else the normalised value with three decimals. */
  AAX_Result GetParameterValueString(AAX_CParamID iParameterID, AAX_CString* oValueString,
                                     int32_t iMaxLength) const override;
  AAX_Result GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                         const AAX_CString& iValueString) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const override;
  /** Sent to the host's automation as a request when the host offers automation; applied at once otherwise. */
  AAX_Result SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue) override;
  /** Stores the value (limited to 0..1) and counts a change. */
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                            AAX_EUpdateSource iSource) override;

  AAX_Result GetNumberOfChunks(int32_t* oNumChunks) const override;
  AAX_Result GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const override;
  AAX_Result GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const override;
  AAX_Result SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* iChunkP, AAX_CBoolean* oIsEqual) const override;
  AAX_Result GetNumberOfChanges(int32_t* oNumChanges) const override;

  /** Zeroes the field. */
  AAX_Result ResetFieldData(AAX_CFieldIndex iFieldIndex, void* oData, uint32_t iDataSize) const override;

  /** Edit gestures of the plug-in's own editor, passed to the host's automation. */
  AAX_Result TouchParameter(AAX_CParamID iParameterID);
  AAX_Result ReleaseParameter(AAX_CParamID iParameterID);

protected:
  /** The framework's initialisation, after the controller is known. */
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return mController; }
  AAX_IAutomationDelegate* AutomationDelegate() const { return mAutomationDelegate; }
  /** Counts one change of the settings for the host. */
  void CountSettingsChange() { mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed); }

  AAX_CParameterManager mParameterManager;

private:
  std::atomic<uint32_t> mRefCount{1};
  std::atomic<int32_t> mNumPlugInChanges{0};
  AAX_IController* mController = nullptr;
  AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
};
