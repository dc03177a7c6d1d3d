// Included once by a plug-in's main source file: builds the configuration record from the plug-in's
// config.h for the format being built.
#pragma once

#include "IPlugStructs.h"

#ifndef PLUG_NAME
  #error "include the plug-in's config.h before IPlug_include_in_plug_src.h"
#endif

BEGIN_IPLUG_NAMESPACE

inline Config MakeConfig(int nParams, int nPresets)
{
#if defined(AAX_API)
  const char* bundleID = BUNDLE_ID_AAX;
#else
  const char* bundleID = BUNDLE_ID_VST3;
#endif
  return Config(nParams, nPresets, PLUG_CHANNEL_IO, PLUG_NAME, PLUG_NAME, PLUG_MFR, PLUG_VERSION_HEX, PLUG_UNIQUE_ID,
                PLUG_MFR_ID, PLUG_LATENCY, PLUG_DOES_MIDI_IN, PLUG_DOES_MIDI_OUT, PLUG_DOES_MPE, PLUG_DOES_STATE_CHUNKS,
                PLUG_TYPE, PLUG_HAS_UI, PLUG_WIDTH, PLUG_HEIGHT, PLUG_MIN_WIDTH, PLUG_MAX_WIDTH, PLUG_MIN_HEIGHT,
                PLUG_MAX_HEIGHT, PLUG_HOST_RESIZE, bundleID);
}

END_IPLUG_NAMESPACE
