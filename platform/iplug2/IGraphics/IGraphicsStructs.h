// Value types of the graphics layer: colours, rectangles, blends, mouse modifiers, text styles, bitmaps,
// and the colour and text-style constants every unit carries.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "IGraphicsConstants.h"
#include "IPlugUtilities.h"
#include "wdlstring.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class APIBitmap;

/** A colour: alpha, red, green, blue, each 0 to 255. */
struct IColor
{
  int A, R, G, B;

  IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& rhs) const { return A == rhs.A && R == rhs.R && G == rhs.G && B == rhs.B; }
  bool operator!=(const IColor& rhs) const { return !(*this == rhs); }
};

const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
const IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_BLACK_DROP_SHADOW(128, 0, 0, 0);
const IColor COLOR_GRAY(255, 127, 127, 127);
const IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
const IColor COLOR_MID_GRAY(255, 200, 200, 200);
const IColor COLOR_DARK_GRAY(255, 70, 70, 70);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor COLOR_RED(255, 255, 0, 0);
const IColor COLOR_GREEN(255, 0, 255, 0);
const IColor COLOR_BLUE(255, 0, 0, 255);
const IColor COLOR_YELLOW(255, 255, 255, 0);
const IColor COLOR_ORANGE(255, 255, 127, 0);
const IColor COLOR_INDIGO(255, 75, 0, 130);
const IColor COLOR_VIOLET(255, 148, 0, 211);

const IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
const IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
const IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

/** How a drawing is composited, and at what opacity (weight 0 to 1). */
struct IBlend
{
  EBlend mMethod;
  float mWeight;

  explicit IBlend(EBlend method = EBlend::Default, float weight = 1.f)
  : mMethod(method), mWeight(Clip(weight, 0.f, 1.f))
  {}
};

inline float BlendWeight(const IBlend* pBlend) { return pBlend ? pBlend->mWeight : 1.f; }
inline EBlend BlendMethod(const IBlend* pBlend) { return pBlend ? pBlend->mMethod : EBlend::Default; }

const IBlend BLEND_75(EBlend::Default, 0.75f);
const IBlend BLEND_50(EBlend::Default, 0.5f);
const IBlend BLEND_25(EBlend::Default, 0.25f);
const IBlend BLEND_10(EBlend::Default, 0.1f);
const IBlend BLEND_05(EBlend::Default, 0.05f);
const IBlend BLEND_01(EBlend::Default, 0.01f);
const IBlend BLEND_DST_IN(EBlend::DstIn, 1.f);
const IBlend BLEND_DST_OVER(EBlend::DstOver, 1.f);

/** Mouse buttons and modifier keys of a mouse event: left, right, Shift, Control, Alt. */
struct IMouseMod
{
  bool L, R, S, C, A;

  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
  : L(l), R(r), S(s), C(c), A(a)
  {}
};

/** A rectangle in points: left, top, right, bottom, y downwards. */
struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  /** A rectangle of a bitmap's frame size with its top-left corner at (x, y). */
  IRECT(float x, float y, const class IBitmap& bitmap);

  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  bool Empty() const { return W() <= 0.f || H() <= 0.f; }
  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  float Area() const { return W() * H(); }

  bool operator==(const IRECT& rhs) const { return L == rhs.L && T == rhs.T && R == rhs.R && B == rhs.B; }
  bool operator!=(const IRECT& rhs) const { return !(*this == rhs); }

  /** Half-open: the right and bottom edges belong to the neighbour. */
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT& rhs) const { return rhs.L >= L && rhs.R <= R && rhs.T >= T && rhs.B <= B; }
  bool Intersects(const IRECT& rhs) const
  {
    return !Empty() && !rhs.Empty() && rhs.L < R && rhs.R > L && rhs.T < B && rhs.B > T;
  }

  IRECT Intersect(const IRECT& rhs) const
  {
    if (!Intersects(rhs))
      return IRECT();
    return IRECT(std::max(L, rhs.L), std::max(T, rhs.T), std::min(R, rhs.R), std::min(B, rhs.B));
  }

  IRECT Union(const IRECT& rhs) const
  {
    if (Empty())
      return rhs;
    if (rhs.Empty())
      return *this;
    return IRECT(std::min(L, rhs.L), std::min(T, rhs.T), std::max(R, rhs.R), std::max(B, rhs.B));
  }

  IRECT GetPadded(float padding) const { return IRECT(L - padding, T - padding, R + padding, B + padding); }
  IRECT GetTranslated(float x, float y) const { return IRECT(L + x, T + y, R + x, B + y); }
  IRECT GetScaled(float scale) const { return IRECT(L * scale, T * scale, R * scale, B * scale); }

  /** The smallest rectangle of whole device pixels (at the given points-to-pixels scale) that covers this one,
   *  expressed in points again. */
  IRECT GetPixelAlignedOut(float scale) const
  {
    constexpr float kTolerance = 1e-3f; // an edge already on a pixel boundary (up to float error) stays
    return IRECT(std::floor(L * scale + kTolerance) / scale, std::floor(T * scale + kTolerance) / scale,
                 std::ceil(R * scale - kTolerance) / scale, std::ceil(B * scale - kTolerance) / scale);
  }

  /** A w x h rectangle centred inside this one. */
  IRECT GetCentredInside(float w, float h) const
  {
    const float l = MW() - 0.5f * w;
    const float t = MH() - 0.5f * h;
    return IRECT(l, t, l + w, t + h);
  }
  IRECT GetCentredInside(const class IBitmap& bitmap) const;

  /** A w x h rectangle in the bottom-right corner. */
  IRECT GetFromBRHC(float w, float h) const { return IRECT(R - w, B - h, R, B); }
};

/** A text style: font name, size in points, colours of the text and of a value entry, angle, alignment. */
struct IText
{
  char mFont[64];
  float mSize;
  IColor mFGColor;
  IColor mTextEntryBGColor;
  IColor mTextEntryFGColor;
  float mAngle;
  EAlign mAlign;
  EVAlign mVAlign;

  IText(float size = DEFAULT_TEXT_SIZE, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* fontID = nullptr,
        EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
        const IColor& textEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR,
        const IColor& textEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
  : mSize(size), mFGColor(color), mTextEntryBGColor(textEntryBGColor), mTextEntryFGColor(textEntryFGColor),
    mAngle(angle), mAlign(align), mVAlign(valign)
  {
    CopyCString(mFont, fontID ? fontID : DEFAULT_FONT, sizeof(mFont));
  }

  IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR)
  : IText(size, color, nullptr, EAlign::Center, valign)
  {}

  IText WithVAlign(EVAlign valign) const
  {
    IText t(*this);
    t.mVAlign = valign;
    return t;
  }
};

const IText DEFAULT_TEXT = IText();
const IText DEFAULT_LABEL_TEXT{DEFAULT_TEXT_SIZE + 5.f, EVAlign::Top};
const IText DEFAULT_VALUE_TEXT{DEFAULT_TEXT_SIZE, EVAlign::Bottom};

/** A loaded image handle: a film strip of N frames stacked vertically (or side by side), measured in points.
 *  The pixels belong to the surface's image cache; copying a handle copies a reference. */
class IBitmap
{
public:
  /** An empty bitmap: no frames, size 0. */
  IBitmap() = default;

  IBitmap(APIBitmap* pAPIBitmap, int n, bool framesAreHorizontal, const char* name);

  /** Width and height in points: the pixel size divided by the image's scale, truncated. */
  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  /** One frame's size in points (integer division by the frame count; 0 for an empty bitmap). */
  int FW() const { return mN > 0 ? (mFramesAreHorizontal ? mW / mN : mW) : 0; }
  int FH() const { return mN > 0 ? (mFramesAreHorizontal ? mH : mH / mN) : 0; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  /** The scale of the variant that was loaded (1 for "name.png", 2 for "name@2x.png", ...). */
  float GetScale() const;
  APIBitmap* GetAPIBitmap() const { return mAPIBitmap; }
  const char* GetResourceName() const { return mResourceName.Get(); }
  bool IsValid() const { return mAPIBitmap != nullptr && mN > 0; }
  /** The frame that shows a normalised value: the nearest one, 1 for value 0 and N for value 1. */
  int FrameForValue(double value) const
  {
    return mN > 1 ? 1 + static_cast<int>(0.5 + value * static_cast<double>(mN - 1)) : 1;
  }

private:
  APIBitmap* mAPIBitmap = nullptr;
  WDL_String mResourceName;
  int mW = 0;
  int mH = 0;
  int mN = 0;
  bool mFramesAreHorizontal = false;
};

inline IRECT::IRECT(float x, float y, const IBitmap& bitmap)
: L(x), T(y), R(x + static_cast<float>(bitmap.FW())), B(y + static_cast<float>(bitmap.FH()))
{}

inline IRECT IRECT::GetCentredInside(const IBitmap& bitmap) const
{
  return GetCentredInside(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
}

using IRECTList = std::vector<IRECT>;

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
