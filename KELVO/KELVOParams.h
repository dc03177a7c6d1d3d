// The plug-in's parameters and factory presets, counted: the one list that everything sized by them (the state,
// the editor's layout, the tests' tables) derives from. Plain C++, so that code without the framework (the image
// generator, the tests that load the built bundle) can use it.
#pragma once

/** The parameters in the order of automation and of the state: add new ones just before kNumParams. */
enum EParams
{
  kBypass = 0,
  kMix,
  kSolo,
  kOutputTrim,
  kGenLowCut,
  kGenHiCut,
  kPitch,
  kDelay,
  kDlyOnly,
  kSpread,
  kHiCut,
  kLoCut,
  kSwapLR,
  kNumParams
};

const int kNumPresets = 13;
