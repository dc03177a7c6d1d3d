// Property ids that describe a component to the host (values of an AAX_IPropertyMap).
#pragma once

#include <cstdint>

enum AAX_EProperty : int32_t
{
  AAX_eProperty_NoID = 0,
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  /** The signal latency the effect contributes, in samples. */
  AAX_eProperty_LatencyContribution = 56,
  /** The effect honours the host's master bypass itself. */
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_SideChainStemFormat = 61,
  AAX_eProperty_HybridOutputStemFormat = 90,
  AAX_eProperty_HybridInputStemFormat = 91
};
