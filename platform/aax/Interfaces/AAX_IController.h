// An instance's view of the host: sample rate, stem formats and signal latency. Implemented by the host, offered
// to the instance's effect parameters and editor objects under IID_IAAXControllerV1.
#pragma once

#include "AAX.h"

class AAX_CString;

class AAX_IController
{
public:
  virtual AAX_Result GetEffectID(AAX_CString* outEffectID) const = 0;
  virtual AAX_Result GetSampleRate(AAX_CSampleRate* outSampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* outStemFormat) const = 0;
  virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* outStemFormat) const = 0;
  virtual AAX_Result GetSignalLatency(int32_t* outSamples) const = 0;
  /** The instance's latency changed; the host compensates it from then on. */
  virtual AAX_Result SetSignalLatency(int32_t inNumSamples) = 0;

protected:
  ~AAX_IController() = default;
};
