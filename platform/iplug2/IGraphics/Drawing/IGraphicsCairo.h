// The Cairo back-end: PNG images through Cairo, TrueType fonts through FreeType, drawing into a Cairo
// image surface (the target that the off-screen platform shows or writes out). Each font source is loaded once per
// process and shared by every back-end (see SharedFontFace in the source).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsBackend.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphicsCairo : public IGraphicsBackend
{
public:
  IGraphicsCairo();
  ~IGraphicsCairo() override;

  std::unique_ptr<APIBitmap> LoadAPIBitmap(const char* path, float scale) override;
  std::unique_ptr<APIBitmap> LoadAPIBitmap(const void* pData, int dataSize, float scale) override;

  bool LoadFont(const char* fontID, const char* path) override;
  bool LoadFont(const char* fontID, const void* pData, int dataSize) override;
  bool HasFont(const char* fontID) const override;

  bool SetTargetSize(int pixelWidth, int pixelHeight) override;
  int GetTargetWidth() const override { return mTargetWidth; }
  int GetTargetHeight() const override { return mTargetHeight; }
  void SetBackingScale(float scale) override;

  void PushClip(const IRECT& bounds) override;
  void PopClip() override;
  void Clear(const IRECT& bounds) override;

  void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, const IBlend* pBlend) override;
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend) override;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend) override;
  float MeasureText(const IText& text, const char* str, IRECT& bounds) override;

  IColor GetPixel(int x, int y) const override;
  bool WritePNG(const char* path) const override;

  cairo_t* GetContext() const { return mContext; }

private:
  /** Sets font and size for the style; returns the text's top-left baseline origin inside bounds. */
  void PrepareText(const IText& text, const char* str, const IRECT& bounds, double& x, double& y, double& advance);
  void SetClipDevice(const IRECT& bounds);
  /** Files a face under fontID, taking over the reference; false for a null face. */
  bool RegisterFont(const char* fontID, cairo_font_face_t* pFace);

  cairo_surface_t* mTarget = nullptr;
  cairo_t* mContext = nullptr;
  int mTargetWidth = 0;
  int mTargetHeight = 0;
  float mBackingScale = 1.f;
  int mClipDepth = 0;
  std::map<std::string, cairo_font_face_t*> mFonts;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
