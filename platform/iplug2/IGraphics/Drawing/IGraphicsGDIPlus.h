// The Windows back-end: PNG images decoded (and the target encoded) by GDI+, TrueType glyph outlines read through
// GDI, and all drawing done here, into a 32-bit premultiplied image held in our own memory (which the Windows surface
// copies to its window, or keeps off-screen). GDI+ and GDI ship with every Windows, so the library needs nothing
// else. The drawing is our own because GDI+ implementations differ in how they filter scaled images and antialias
// paths (Wine's does neither), while this code draws the same pixels wherever it runs: images through a box filter
// over their pixels (a plain 2 x 2 average at half size, bilinear from three-quarter size up, as Cairo's "good"
// filter does), text from its outlines with exact-area antialiasing, and rectangles with exact edge coverage.
// Compositing is source-over at the blend's weight; the other blend methods draw source-over too.
// The image filter (GDIPlusBitmapResampler), the outline rasteriser (GDIPlusCoverageGrid) and the fonts with their
// glyph-outline reader (GDIPlusFont) each sit in files of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsBackend.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphicsGDIPlus : public IGraphicsBackend
{
public:
  IGraphicsGDIPlus();
  ~IGraphicsGDIPlus() override;

  std::unique_ptr<APIBitmap> LoadAPIBitmap(const char* path, float scale) override;
  std::unique_ptr<APIBitmap> LoadAPIBitmap(const void* pData, int dataSize, float scale) override;

  bool LoadFont(const char* fontID, const char* path) override;
  bool LoadFont(const char* fontID, const void* pData, int dataSize) override;
  bool HasFont(const char* fontID) const override;

  bool SetTargetSize(int pixelWidth, int pixelHeight) override;
  int GetTargetWidth() const override { return mTargetWidth; }
  int GetTargetHeight() const override { return mTargetHeight; }
  void SetBackingScale(float scale) override { mBackingScale = scale; }

  void PushClip(const IRECT& bounds) override;
  void PopClip() override;
  void Clear(const IRECT& bounds) override;

  void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, const IBlend* pBlend) override;
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend) override;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend) override;
  float MeasureText(const IText& text, const char* str, IRECT& bounds) override;

  IColor GetPixel(int x, int y) const override;
  bool WritePNG(const char* path) const override;

  /** The target's pixels: premultiplied 0xAARRGGBB, top row first, GetTargetWidth() per row; null before
   *  SetTargetSize. */
  const uint32_t* GetTargetPixels() const { return mTargetPixels.empty() ? nullptr : mTargetPixels.data(); }

  /** The family name under which a registered font is also available to the system's own text controls (such as
   *  the native value entry); empty when fontID names no font. */
  std::wstring GetFontFamilyName(const char* fontID) const;

  /** A font's vertical metrics in em units, as FreeType reads them from the font's own tables (the OS/2 typographic
   *  values when the font asks for them, else the horizontal header's), so that text sits where it does on the
   *  other platforms. */
  struct FontMetrics
  {
    int unitsPerEm = 0;
    int ascender = 0;  // above the baseline, positive
    int descender = 0; // below the baseline, negative
  };
  /** Reads the metrics from TrueType/OpenType font data; false when the data lacks the tables. */
  static bool ReadFontMetrics(const void* pData, int dataSize, FontMetrics& metrics);

  /** A rectangle of whole device pixels, right and bottom exclusive. */
  struct PixelRect
  {
    int l = 0, t = 0, r = 0, b = 0;
  };

private:
  class Font;
  struct TextLayout;

  Font* FindFont(const char* fontID);
  bool Layout(const IText& text, const char* str, const IRECT& bounds, TextLayout& layout);
  PixelRect DeviceRectOut(const IRECT& bounds) const;
  const PixelRect& CurrentClip() const { return mClips.back(); }
  /** Composites one premultiplied colour (components 0 to 1) at a pixel with the given coverage. */
  void Blend(int x, int y, const float (&color)[4], float coverage);

  std::shared_ptr<void> mSession; // keeps GDI+ started while this back-end lives
  void* mDC = nullptr;            // a memory device context for reading glyph outlines
  std::vector<uint32_t> mTargetPixels;
  int mTargetWidth = 0;
  int mTargetHeight = 0;
  float mBackingScale = 1.f;
  std::vector<PixelRect> mClips; // the whole target, then each pushed clip intersected with the one before
  std::map<std::string, std::unique_ptr<Font>> mFonts;
  std::unique_ptr<Font> mFallbackFont;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
