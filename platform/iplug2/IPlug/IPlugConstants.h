// Framework-wide constants and enumerations.
#pragma once

#include "IPlugPlatform.h"

BEGIN_IPLUG_NAMESPACE

static constexpr int MAX_PARAM_NAME_LEN = 32;
static constexpr int MAX_PARAM_LABEL_LEN = 32;
static constexpr int MAX_PARAM_GROUP_LEN = 32;
static constexpr int MAX_PARAM_DISPLAY_LEN = 32;
static constexpr int MAX_PRESET_NAME_LEN = 256;
static constexpr int MAX_CHAN_NAME_LEN = 64;

static constexpr double DEFAULT_SAMPLE_RATE = 44100.0;
static constexpr int DEFAULT_BLOCK_SIZE = 512;

// Marks a value in a scratch list that no preset pair has named yet.
static constexpr double PARAM_UNINIT = 99.99e-9;

/** Where a parameter change came from. */
enum EParamSource
{
  kReset,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kRecompile,
  kUnknown,
  kNumParamSources
};

/** Direction of a channel or bus. */
enum ERoute
{
  kInput = 0,
  kOutput = 1
};

/** The plug-in format an object was built for. */
enum EAPI
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIAUv3 = 3,
  kAPIAAX = 4,
  kAPIAPP = 5,
  kAPIWAM = 6,
  kAPIWEB = 7,
  kAPIHeadless = 8
};

static inline const char* RouteStr(ERoute route) { return route == kInput ? "Input" : "Output"; }

END_IPLUG_NAMESPACE
