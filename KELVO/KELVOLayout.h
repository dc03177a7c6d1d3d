// Where the editor's controls sit: one row per parameter, read by the editor (which attaches the controls), by
// tools/artgen (which draws the background's readout windows, switch seats and captions around them) and by the
// tests. Plain C++ without the framework.
#pragma once

#include "KELVOParams.h"

namespace kelvo_layout {
/** The image a control shows, and so its size and its number of frames. */
enum class ControlKind
{
  Knob,        // Knob.png: 100 frames, lit from the lowest value
  ReverseKnob, // RevKnob.png: 100 frames, lit from the value up to the highest
  TrimKnob,    // TrimKnob.png: 101 frames (one at 0 dB), lit from the centre
  Switch,      // SmallBtn.png: off and on
  BypassSwitch // BypassBtn.png: off and on
};

/** A control's top-left corner in points at scale 1, and the caption the background carries for it. */
struct ControlPlace
{
  int paramIdx;
  ControlKind kind;
  float x, y;
  const char* caption;
};

/** In the order the editor attaches the controls (after the background). */
constexpr ControlPlace kControls[] = {
  {kBypass, ControlKind::BypassSwitch, 376.f, 233.f, "BYPASS"},
  {kOutputTrim, ControlKind::TrimKnob, 274.f, 214.f, "TRIM"},
  {kGenLowCut, ControlKind::Knob, 195.f, 113.f, "LO CUT"},
  {kDelay, ControlKind::Knob, 34.f, 20.f, "DELAY"},
  {kPitch, ControlKind::Knob, 34.f, 113.f, "PITCH"},
  {kMix, ControlKind::Knob, 354.f, 32.f, "MIX"},
  {kGenHiCut, ControlKind::ReverseKnob, 195.f, 20.f, "HI CUT"},
  {kSolo, ControlKind::Switch, 380.f, 131.f, "SOLO"},
  {kSpread, ControlKind::Switch, 138.f, 40.f, "SPREAD"},
  {kDlyOnly, ControlKind::Switch, 138.f, 133.f, "DLY ONLY"},
  {kHiCut, ControlKind::Switch, 284.f, 39.f, "OFF"},
  {kLoCut, ControlKind::Switch, 284.f, 132.f, "OFF"},
  {kSwapLR, ControlKind::Switch, 220.f, 237.f, "SWAP L/R"},
};

constexpr int kNumControls = static_cast<int>(sizeof(kControls) / sizeof(kControls[0]));

/** The side of a control's square image at scale 1, in points. */
constexpr float SizeOf(ControlKind kind)
{
  return kind == ControlKind::Switch ? 17.f : kind == ControlKind::BypassSwitch ? 29.f : 66.f;
}

/** The frames of a control's image. */
constexpr int FramesOf(ControlKind kind)
{
  return kind == ControlKind::TrimKnob                                      ? 101
         : kind == ControlKind::Switch || kind == ControlKind::BypassSwitch ? 2
                                                                            : 100;
}

constexpr bool IsKnob(ControlKind kind) { return kind != ControlKind::Switch && kind != ControlKind::BypassSwitch; }

/** The row of a parameter (every parameter has one, see below). */
constexpr const ControlPlace& PlaceOf(int paramIdx)
{
  for (const ControlPlace& place : kControls)
  {
    if (place.paramIdx == paramIdx)
      return place;
  }
  return kControls[0];
}

/** The middle of a parameter's control, in points at scale 1. */
constexpr float MiddleX(int paramIdx) { return PlaceOf(paramIdx).x + SizeOf(PlaceOf(paramIdx).kind) / 2.f; }
constexpr float MiddleY(int paramIdx) { return PlaceOf(paramIdx).y + SizeOf(PlaceOf(paramIdx).kind) / 2.f; }

/** How many rows the layout has for a parameter: one for every parameter. */
constexpr int RowsFor(int paramIdx)
{
  int rows = 0;
  for (const ControlPlace& place : kControls)
    rows += place.paramIdx == paramIdx ? 1 : 0;
  return rows;
}

constexpr bool EveryParameterHasOneControl()
{
  for (int i = 0; i < kNumParams; ++i)
  {
    if (RowsFor(i) != 1)
      return false;
  }
  return kNumControls == kNumParams;
}

static_assert(EveryParameterHasOneControl(), "every parameter needs exactly one row in kControls");
} // namespace kelvo_layout
