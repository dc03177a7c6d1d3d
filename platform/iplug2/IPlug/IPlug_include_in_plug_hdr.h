// Included by a plug-in's main header: selects the plug-in base of the format being built
// (VST3_API, AAX_API, or the neutral headless base) as `Plugin`, and declares iplug::MakePlug.
#pragma once

#include "IPlugPlatform.h"
#include "IPlugStructs.h"

#if defined(VST3_API)
  #include "IPlugVST3.h"
BEGIN_IPLUG_NAMESPACE
using Plugin = IPlugVST3;
END_IPLUG_NAMESPACE
#elif defined(AAX_API)
  #include "IPlugAAX.h"
BEGIN_IPLUG_NAMESPACE
using Plugin = IPlugAAX;
END_IPLUG_NAMESPACE
#else
  #include "IPlugHeadless.h"
BEGIN_IPLUG_NAMESPACE
using Plugin = IPlugHeadless;
END_IPLUG_NAMESPACE
#endif

BEGIN_IPLUG_NAMESPACE
/** Creates a plug-in instance. Declared by the framework, defined by the plug-in. */
Plugin* MakePlug(const InstanceInfo& info);
END_IPLUG_NAMESPACE
