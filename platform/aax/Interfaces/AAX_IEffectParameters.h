// The data model of one effect instance, as the host drives it: initialisation, parameters, chunks and the
// private fields of the instance's algorithm context. The creation procedure hands the host one reference.
#pragma once

#include "AAX.h"

class IACFUnknown;
class AAX_CString;

class AAX_IEffectParameters
{
public:
  virtual uint32_t AddRef() = 0;
  /** Drops one reference; the object deletes itself with the last. */
  virtual uint32_t Release() = 0;

  /** Connects the instance to the host object that offers its controller and automation delegate. */
  virtual AAX_Result Initialize(IACFUnknown* iController) = 0;
  virtual AAX_Result Uninitialize() = 0;

  // Parameters, named by their id text.
  virtual AAX_Result GetNumberOfParameters(int32_t* oNumControls) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_CString* oIDString) const = 0;
  virtual AAX_Result GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t iControlIndex, AAX_CString* oParameterIDString) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID iParameterID, AAX_CString* oName) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID iParameterID, AAX_CBoolean* oAutomatable) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID iParameterID, int32_t* oNumSteps) const = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID iParameterID, AAX_CString* oValueString,
                                             int32_t iMaxLength) const = 0;
  virtual AAX_Result GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                                 const AAX_CString& iValueString) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const = 0;
  /** A request to change a parameter: sent to the host's automation, which answers with an update. */
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue) = 0;
  /** The host's update of a parameter (automation, its own controls, the answer to a request). */
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                                    AAX_EUpdateSource iSource) = 0;

  // Chunks: the settings as the host stores them.
  virtual AAX_Result GetNumberOfChunks(int32_t* oNumChunks) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* iChunkP, AAX_CBoolean* oIsEqual) const = 0;
  /** The number of changes made to the settings so far; the host watches it to mark its session modified. */
  virtual AAX_Result GetNumberOfChanges(int32_t* oNumChanges) const = 0;

  /** Fills a private-data field of a new algorithm context. */
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex iFieldIndex, void* oData, uint32_t iDataSize) const = 0;

protected:
  virtual ~AAX_IEffectParameters() = default;
};
