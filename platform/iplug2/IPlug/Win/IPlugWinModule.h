// The module handle of the plug-in's own library on Windows, kept for the editor, which registers its window
// class and finds its images and font among the library's resources through it.
#pragma once

#include "IPlugPlatform.h"

BEGIN_IPLUG_NAMESPACE

/** The handle (HINSTANCE) of the library that holds the plug-in, as its entry point received it; null until the
 *  loader has called the entry point. Stays valid while the library is loaded. Any thread; takes no lock. */
void* GetPluginWinModuleHandle();

END_IPLUG_NAMESPACE
