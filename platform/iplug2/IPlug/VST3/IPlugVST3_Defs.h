// Identifiers of the parameters that the VST3 wrapper adds beside the plug-in's own (which use their index).
#pragma once

#include "IPlugPlatform.h"
#include "pluginterfaces/vst/vsttypes.h"

BEGIN_IPLUG_NAMESPACE

/** The host's bypass switch, a two-state list flagged as the bypass parameter. */
static constexpr Steinberg::Vst::ParamID kBypassParam = 65536;
/** The program-change parameter that selects a factory preset. */
static constexpr Steinberg::Vst::ParamID kPresetParam = 65537;
/** The identifier of the one program list, "Factory Presets", in the root unit. */
static constexpr Steinberg::Vst::ProgramListID kFactoryPresetsListId = 0;

END_IPLUG_NAMESPACE
