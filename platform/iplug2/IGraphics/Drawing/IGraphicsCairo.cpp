#include "IGraphicsCairo.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
// One FreeType library for the process. Cairo may keep a font face (and so its FreeType face) alive in
// its caches after the back-end that loaded it is gone, so the library is never torn down; creating and
// releasing faces is serialised because a FreeType library is not thread-safe.
std::mutex& FreeTypeMutex()
{
  static std::mutex sMutex;
  return sMutex;
}

FT_Library FreeTypeLibrary()
{
  static FT_Library sLibrary = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
      lib = nullptr;
    return lib;
  }();
  return sLibrary;
}

struct FontFaceData
{
  FT_Face face = nullptr;
  bool fromMemory = false;
  std::string path;                 // the file, for a face read from a file
  std::vector<unsigned char> bytes; // kept alive for faces read from memory
};

const cairo_user_data_key_t kFontFaceKey = {};

void DestroyFontFaceData(void* p)
{
  auto* pData = static_cast<FontFaceData*>(p);
  {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    FT_Done_Face(pData->face);
  }
  delete pData;
}

class CairoBitmap : public APIBitmap
{
public:
  CairoBitmap(cairo_surface_t* pSurface, float scale)
  : APIBitmap(cairo_image_surface_get_width(pSurface), cairo_image_surface_get_height(pSurface), scale),
    mSurface(pSurface)
  {}
  ~CairoBitmap() override { cairo_surface_destroy(mSurface); }
  cairo_surface_t* GetSurface() const { return mSurface; }

private:
  cairo_surface_t* mSurface;
};

std::unique_ptr<APIBitmap> WrapImage(cairo_surface_t* pSurface, float scale)
{
  if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(pSurface) <= 0 ||
      cairo_image_surface_get_height(pSurface) <= 0)
  {
    cairo_surface_destroy(pSurface);
    return nullptr;
  }
  return std::unique_ptr<APIBitmap>(new CairoBitmap(pSurface, scale));
}

struct MemoryReader
{
  const unsigned char* data;
  size_t size;
  size_t pos;
};

cairo_status_t ReadFromMemory(void* closure, unsigned char* out, unsigned int length)
{
  auto* pReader = static_cast<MemoryReader*>(closure);
  if (pReader->pos + length > pReader->size)
    return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, pReader->data + pReader->pos, length);
  pReader->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_operator_t CairoOperator(const IBlend* pBlend)
{
  switch (BlendMethod(pBlend))
  {
    case EBlend::SrcIn:
      return CAIRO_OPERATOR_IN;
    case EBlend::SrcOut:
      return CAIRO_OPERATOR_OUT;
    case EBlend::SrcAtop:
      return CAIRO_OPERATOR_ATOP;
    case EBlend::DstOver:
      return CAIRO_OPERATOR_DEST_OVER;
    case EBlend::DstIn:
      return CAIRO_OPERATOR_DEST_IN;
    case EBlend::DstOut:
      return CAIRO_OPERATOR_DEST_OUT;
    case EBlend::DstAtop:
      return CAIRO_OPERATOR_DEST_ATOP;
    case EBlend::Add:
      return CAIRO_OPERATOR_ADD;
    case EBlend::XOR:
      return CAIRO_OPERATOR_XOR;
    case EBlend::SrcOver:
    default:
      return CAIRO_OPERATOR_OVER;
  }
}

void SetSourceColor(cairo_t* cr, const IColor& color, float weight)
{
  cairo_set_source_rgba(cr, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0 * weight);
}

cairo_font_face_t* MakeFontFace(FontFaceData* pData)
{
  cairo_font_face_t* pFace = cairo_ft_font_face_create_for_ft_face(pData->face, 0);
  if (cairo_font_face_set_user_data(pFace, &kFontFaceKey, pData, DestroyFontFaceData) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(pFace);
    DestroyFontFaceData(pData);
    return nullptr;
  }
  return pFace;
}

// Cairo keeps the scaled fonts that nobody references any more in a process-wide cache of 256, and each keeps its
// font face (with the FreeType face and the font's bytes) alive. A face made anew whenever an editor opens would
// pile up there until that cache is full. So each font source (a file, or the bytes of a font in memory) gets one
// face, shared by every back-end that loads it and never released: a later editor finds its scaled fonts in cairo's
// cache again instead of adding new ones. The table lives in static storage and each face's description in the
// face's own user data, so that everything stays reachable through cairo even after a host unloads the plug-in's
// module, and no face is ever destroyed (its destroy callback would be code of an unloaded module).
constexpr int kMaxSharedFaces = 16;

struct SharedFace
{
  const FontFaceData* pData;
  cairo_font_face_t* pFace; // the process's reference
};

std::mutex& SharedFacesMutex()
{
  static std::mutex sMutex;
  return sMutex;
}

SharedFace sSharedFaces[kMaxSharedFaces] = {};
int sNumSharedFaces = 0;

// A new reference to the shared face for a font file (pBytes null) or for a font in memory (path null), made at the
// first use of that file or of bytes like those; null when the font cannot be read. Beyond the table's size a face
// is made for the caller alone.
cairo_font_face_t* SharedFontFace(const char* path, const unsigned char* pBytes, size_t size)
{
  const bool fromMemory = pBytes != nullptr;
  std::lock_guard<std::mutex> sharedLock(SharedFacesMutex());
  for (int i = 0; i < sNumSharedFaces; ++i)
  {
    const FontFaceData& shared = *sSharedFaces[i].pData;
    const bool same = fromMemory ? shared.fromMemory && shared.bytes.size() == size &&
                                     std::memcmp(shared.bytes.data(), pBytes, size) == 0
                                 : !shared.fromMemory && shared.path == path;
    if (same)
      return cairo_font_face_reference(sSharedFaces[i].pFace);
  }

  auto* pData = new FontFaceData();
  pData->fromMemory = fromMemory;
  if (fromMemory)
    pData->bytes.assign(pBytes, pBytes + size);
  else
    pData->path = path;
  {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    FT_Library library = FreeTypeLibrary();
    const bool loaded = library && (fromMemory ? FT_New_Memory_Face(library, pData->bytes.data(),
                                                                    static_cast<FT_Long>(size), 0, &pData->face)
                                               : FT_New_Face(library, path, 0, &pData->face)) == 0;
    if (!loaded)
    {
      delete pData;
      return nullptr;
    }
  }
  cairo_font_face_t* pFace = MakeFontFace(pData);
  if (!pFace || sNumSharedFaces == kMaxSharedFaces)
    return pFace;
  sSharedFaces[sNumSharedFaces++] = SharedFace{pData, pFace};
  return cairo_font_face_reference(pFace);
}
} // namespace

IGraphicsCairo::IGraphicsCairo() = default;

IGraphicsCairo::~IGraphicsCairo()
{
  for (auto& font : mFonts)
    cairo_font_face_destroy(font.second);
  if (mContext)
    cairo_destroy(mContext);
  if (mTarget)
    cairo_surface_destroy(mTarget);
}

std::unique_ptr<APIBitmap> IGraphicsCairo::LoadAPIBitmap(const char* path, float scale)
{
  return WrapImage(cairo_image_surface_create_from_png(path), scale);
}

std::unique_ptr<APIBitmap> IGraphicsCairo::LoadAPIBitmap(const void* pData, int dataSize, float scale)
{
  if (!pData || dataSize <= 0)
    return nullptr;
  MemoryReader reader{static_cast<const unsigned char*>(pData), static_cast<size_t>(dataSize), 0};
  return WrapImage(cairo_image_surface_create_from_png_stream(ReadFromMemory, &reader), scale);
}

bool IGraphicsCairo::LoadFont(const char* fontID, const char* path)
{
  if (!CStringHasContents(fontID) || !path)
    return false;
  return RegisterFont(fontID, SharedFontFace(path, nullptr, 0));
}

bool IGraphicsCairo::LoadFont(const char* fontID, const void* pFontData, int dataSize)
{
  if (!CStringHasContents(fontID) || !pFontData || dataSize <= 0)
    return false;
  return RegisterFont(
    fontID, SharedFontFace(nullptr, static_cast<const unsigned char*>(pFontData), static_cast<size_t>(dataSize)));
}

bool IGraphicsCairo::RegisterFont(const char* fontID, cairo_font_face_t* pFace)
{
  if (!pFace)
    return false;
  auto it = mFonts.find(fontID);
  if (it != mFonts.end())
    cairo_font_face_destroy(it->second);
  mFonts[fontID] = pFace;
  return true;
}

bool IGraphicsCairo::HasFont(const char* fontID) const { return fontID && mFonts.count(fontID) > 0; }

bool IGraphicsCairo::SetTargetSize(int pixelWidth, int pixelHeight)
{
  if (pixelWidth <= 0 || pixelHeight <= 0)
    return false;
  if (mContext)
    cairo_destroy(mContext);
  if (mTarget)
    cairo_surface_destroy(mTarget);
  mTarget = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  mContext = cairo_create(mTarget);
  mTargetWidth = pixelWidth;
  mTargetHeight = pixelHeight;
  mClipDepth = 0;
  SetBackingScale(mBackingScale);
  return cairo_status(mContext) == CAIRO_STATUS_SUCCESS;
}

void IGraphicsCairo::SetBackingScale(float scale)
{
  mBackingScale = scale;
  if (!mContext)
    return;
  cairo_identity_matrix(mContext);
  cairo_scale(mContext, scale, scale);
}

// Clips to the rectangle rounded outwards to whole device pixels, so a clipped edge never cuts a pixel.
void IGraphicsCairo::SetClipDevice(const IRECT& bounds)
{
  // The tolerance keeps an edge that already lies on a pixel boundary (up to float error) where it is.
  constexpr double kTolerance = 1e-3;
  const double s = mBackingScale;
  const double l = std::floor(bounds.L * s + kTolerance), t = std::floor(bounds.T * s + kTolerance);
  const double r = std::ceil(bounds.R * s - kTolerance), b = std::ceil(bounds.B * s - kTolerance);
  cairo_matrix_t m;
  cairo_get_matrix(mContext, &m);
  cairo_identity_matrix(mContext);
  cairo_rectangle(mContext, l, t, r - l, b - t);
  cairo_clip(mContext);
  cairo_set_matrix(mContext, &m);
}

void IGraphicsCairo::PushClip(const IRECT& bounds)
{
  if (!mContext)
    return;
  cairo_save(mContext);
  ++mClipDepth;
  SetClipDevice(bounds);
}

void IGraphicsCairo::PopClip()
{
  if (!mContext || mClipDepth == 0)
    return;
  cairo_restore(mContext);
  --mClipDepth;
}

void IGraphicsCairo::Clear(const IRECT& bounds)
{
  if (!mContext)
    return;
  cairo_save(mContext);
  SetClipDevice(bounds);
  cairo_set_operator(mContext, CAIRO_OPERATOR_CLEAR);
  cairo_paint(mContext);
  cairo_restore(mContext);
}

void IGraphicsCairo::DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY,
                                const IBlend* pBlend)
{
  if (!mContext || dest.Empty())
    return;
  cairo_surface_t* pImage = static_cast<const CairoBitmap&>(bitmap).GetSurface();
  const double scale = bitmap.GetScale();

  // Only the frame's own pixels are sampled (padded at its edges), so neighbouring frames never bleed in.
  const double x0 = std::max(0.0, std::floor(srcX * scale));
  const double y0 = std::max(0.0, std::floor(srcY * scale));
  const double x1 = std::min(static_cast<double>(bitmap.GetWidth()), std::ceil((srcX + dest.W()) * scale));
  const double y1 = std::min(static_cast<double>(bitmap.GetHeight()), std::ceil((srcY + dest.H()) * scale));
  if (x1 <= x0 || y1 <= y0)
    return;
  cairo_surface_t* pFrame = cairo_surface_create_for_rectangle(pImage, x0, y0, x1 - x0, y1 - y0);

  cairo_save(mContext);
  cairo_rectangle(mContext, dest.L, dest.T, dest.W(), dest.H());
  cairo_clip(mContext);
  cairo_translate(mContext, dest.L - srcX + x0 / scale, dest.T - srcY + y0 / scale);
  cairo_scale(mContext, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(mContext, pFrame, 0, 0);
  cairo_pattern_t* pPattern = cairo_get_source(mContext);
  cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pPattern, CAIRO_FILTER_GOOD);
  cairo_set_operator(mContext, CairoOperator(pBlend));
  cairo_paint_with_alpha(mContext, BlendWeight(pBlend));
  cairo_restore(mContext);
  cairo_surface_destroy(pFrame);
}

void IGraphicsCairo::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mContext)
    return;
  cairo_save(mContext);
  cairo_set_operator(mContext, CairoOperator(pBlend));
  SetSourceColor(mContext, color, BlendWeight(pBlend));
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_fill(mContext);
  cairo_restore(mContext);
}

void IGraphicsCairo::PrepareText(const IText& text, const char* str, const IRECT& bounds, double& x, double& y,
                                 double& advance)
{
  auto it = mFonts.find(text.mFont);
  if (it != mFonts.end())
    cairo_set_font_face(mContext, it->second);
  else // a font that was never registered: the system's sans-serif keeps the text readable
    cairo_select_font_face(mContext, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(mContext, text.mSize);

  cairo_font_extents_t fontExtents;
  cairo_font_extents(mContext, &fontExtents);
  cairo_text_extents_t textExtents;
  cairo_text_extents(mContext, str, &textExtents);
  advance = textExtents.x_advance;

  switch (text.mAlign)
  {
    case EAlign::Near:
      x = bounds.L;
      break;
    case EAlign::Center:
      x = bounds.MW() - 0.5 * advance;
      break;
    case EAlign::Far:
      x = bounds.R - advance;
      break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top:
      y = bounds.T + fontExtents.ascent;
      break;
    case EVAlign::Middle:
      y = bounds.MH() + 0.5 * (fontExtents.ascent - fontExtents.descent);
      break;
    case EVAlign::Bottom:
      y = bounds.B - fontExtents.descent;
      break;
  }
}

void IGraphicsCairo::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mContext || !CStringHasContents(str))
    return;
  cairo_save(mContext);
  if (text.mAngle != 0.f)
  {
    cairo_translate(mContext, bounds.MW(), bounds.MH());
    cairo_rotate(mContext, text.mAngle * M_PI / 180.0);
    cairo_translate(mContext, -bounds.MW(), -bounds.MH());
  }
  double x = 0, y = 0, advance = 0;
  PrepareText(text, str, bounds, x, y, advance);
  cairo_set_operator(mContext, CairoOperator(pBlend));
  SetSourceColor(mContext, text.mFGColor, BlendWeight(pBlend));
  cairo_move_to(mContext, x, y);
  cairo_show_text(mContext, str);
  cairo_restore(mContext);
}

float IGraphicsCairo::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  if (!mContext || !str)
    return 0.f;
  cairo_save(mContext);
  double x = 0, y = 0, advance = 0;
  PrepareText(text, str, bounds, x, y, advance);
  cairo_font_extents_t fontExtents;
  cairo_font_extents(mContext, &fontExtents);
  cairo_restore(mContext);
  bounds = IRECT(static_cast<float>(x), static_cast<float>(y - fontExtents.ascent), static_cast<float>(x + advance),
                 static_cast<float>(y + fontExtents.descent));
  return static_cast<float>(advance);
}

IColor IGraphicsCairo::GetPixel(int x, int y) const
{
  if (!mTarget || x < 0 || y < 0 || x >= mTargetWidth || y >= mTargetHeight)
    return COLOR_TRANSPARENT;
  cairo_surface_flush(mTarget);
  const unsigned char* pRow = cairo_image_surface_get_data(mTarget) + y * cairo_image_surface_get_stride(mTarget);
  uint32_t argb = 0;
  std::memcpy(&argb, pRow + 4 * x, 4);
  return UnpremultipliedColor(argb);
}

bool IGraphicsCairo::WritePNG(const char* path) const
{
  if (!mTarget || !path)
    return false;
  cairo_surface_flush(mTarget);
  return cairo_surface_write_to_png(mTarget, path) == CAIRO_STATUS_SUCCESS;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
