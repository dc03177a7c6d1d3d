// The small interface between the surface and the library that draws: decoded images, fonts, a pixel target,
// clipping, and the four drawing operations the controls use. The Cairo back-end implements it on Linux;
// a back-end on the system's own library (GDI+ on Windows) can sit beside it.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "IGraphicsStructs.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

/** A decoded image, kept with the scale of the variant it was loaded from. Owned by the surface's cache. */
class APIBitmap
{
public:
  APIBitmap(int pixelWidth, int pixelHeight, float scale) : mWidth(pixelWidth), mHeight(pixelHeight), mScale(scale) {}
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;
  virtual ~APIBitmap() = default;

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  float GetScale() const { return mScale; }

private:
  int mWidth;
  int mHeight;
  float mScale;
};

/** The colour of a premultiplied 0xAARRGGBB pixel, not premultiplied (rounded). */
inline IColor UnpremultipliedColor(uint32_t argb)
{
  const int a = static_cast<int>((argb >> 24) & 0xFF);
  if (a == 0)
    return COLOR_TRANSPARENT;
  auto unpremultiply = [a](uint32_t c) { return static_cast<int>(std::lround((c & 0xFF) * 255.0 / a)); };
  return IColor(a, unpremultiply(argb >> 16), unpremultiply(argb >> 8), unpremultiply(argb));
}

class IGraphicsBackend
{
public:
  virtual ~IGraphicsBackend() = default;

  /** Decodes an image file or an image held in memory; null when the data is not an image this back-end reads. */
  virtual std::unique_ptr<APIBitmap> LoadAPIBitmap(const char* path, float scale) = 0;
  virtual std::unique_ptr<APIBitmap> LoadAPIBitmap(const void* pData, int dataSize, float scale) = 0;

  /** Registers a font file (or font data, copied) under fontID; false when it cannot be read. */
  virtual bool LoadFont(const char* fontID, const char* path) = 0;
  virtual bool LoadFont(const char* fontID, const void* pData, int dataSize) = 0;
  virtual bool HasFont(const char* fontID) const = 0;

  /** (Re)creates the pixel target: pixelWidth x pixelHeight device pixels, cleared to transparent. */
  virtual bool SetTargetSize(int pixelWidth, int pixelHeight) = 0;
  virtual int GetTargetWidth() const = 0;
  virtual int GetTargetHeight() const = 0;

  /** Points to device pixels. */
  virtual void SetBackingScale(float scale) = 0;

  /** Restricts drawing to the rectangle (points) rounded outwards to whole device pixels, until PopClip. */
  virtual void PushClip(const IRECT& bounds) = 0;
  virtual void PopClip() = 0;

  /** Clears the rectangle (points, rounded out to device pixels) to transparent. */
  virtual void Clear(const IRECT& bounds) = 0;

  /** Draws the part of the image whose top-left corner lies at (srcX, srcY) points of the image into dest. */
  virtual void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, const IBlend* pBlend) = 0;
  virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend) = 0;
  /** Draws one line of text aligned in bounds by the style's alignment. */
  virtual void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend) = 0;
  /** The bounds the text would occupy if drawn in bounds; returns its advance width. */
  virtual float MeasureText(const IText& text, const char* str, IRECT& bounds) = 0;

  /** Reads one device pixel of the target, not premultiplied. */
  virtual IColor GetPixel(int x, int y) const = 0;
  /** Writes the target as a PNG file. */
  virtual bool WritePNG(const char* path) const = 0;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
