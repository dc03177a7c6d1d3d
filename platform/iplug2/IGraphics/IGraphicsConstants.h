// Graphics-layer constants: the build-wide default font and text size, frame rate, gearing and enums.
#pragma once

#include "IPlugPlatform.h"

#define BEGIN_IGRAPHICS_NAMESPACE namespace igraphics {
#define END_IGRAPHICS_NAMESPACE }

// The default font name and text size are build settings: every unit of the graphics layer and of the
// plug-in must see the same values, so the build passes them to all of them (see CMakeLists.txt).
#ifndef DEFAULT_FONT
  #define DEFAULT_FONT "sans-serif"
#endif
#ifndef DEFAULT_TEXT_SIZE
  #define DEFAULT_TEXT_SIZE 14
#endif

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

static constexpr int DEFAULT_FPS = 60;
/** Points of drag per full sweep of a knob, as a multiple of its drag rectangle's height. */
static constexpr double DEFAULT_GEARING = 4.0;
/** Longest text a value entry accepts. */
static constexpr int DEFAULT_TEXT_ENTRY_LEN = 7;
/** A control's bounds are widened by this much (points) before clipping, so antialiased edges survive. */
static constexpr float CONTROL_CLIP_PADDING = 0.75f;
/** Drawing-scale limits of a new surface, relative to its initial scale. */
static constexpr float DEFAULT_MIN_SCALE_RATIO = 0.5f;
static constexpr float DEFAULT_MAX_SCALE_RATIO = 2.f;
/** Blend weight of a disabled control. */
static constexpr float DISABLED_BLEND_WEIGHT = 0.25f;

static constexpr int kNoParameter = -1;
static constexpr int kNoValIdx = -1;
static constexpr int kNoTag = -1;

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

enum class EDirection
{
  Vertical,
  Horizontal
};

enum class EBlend
{
  SrcOver,
  SrcIn,
  SrcOut,
  SrcAtop,
  DstOver,
  DstIn,
  DstOut,
  DstAtop,
  Add,
  XOR,
  Default = SrcOver
};

/** What dragging the corner resize handle does: change the drawing scale, or the size in points. */
enum class EUIResizerMode
{
  Scale,
  Size
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
