/*
 * Draws in software into a vector of premultiplied 0xAARRGGBB pixels; GDI+ only decodes images,
 * names font families and encodes PNG files, and a memory DC lends GDI for glyph outlines.
 * SetTargetSize sizes the pixels and sets a stack of device-pixel clip rectangles to one entry
 * covering the whole target, and every drawing call returns at once while that stack is empty.
 * Each fill intersects its area with the top clip and composites pixel by pixel through Blend,
 * weighting each pixel by how much of it the shape covers. Layout, shared by DrawText and
 * MeasureText, places glyphs on whole device pixels; DrawText then fills the transformed outlines
 * through a coverage grid.
 */
#include "IGraphicsGDIPlus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

// GDIPlusFont.h brings in the system headers (windows.h, GDI+) in the form this back-end needs.
#include "GDIPlusBitmapResampler.h"
#include "GDIPlusCoverageGrid.h"
#include "GDIPlusFont.h"
#include "IPlugWinUTF8.h"
#include <shlwapi.h>

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
// GDI+ runs while any back-end lives: started by the first, shut down after the last. It must never be started
// from a library's entry point, so it is started here, on the thread that creates a surface.
std::shared_ptr<void> AcquireGdiplus()
{
  // A weak pointer lets every live back-end share one session without the static storage itself
  // keeping GDI+ running.
  static std::mutex sMutex;
  static std::weak_ptr<void> sSession;
  std::lock_guard<std::mutex> lock(sMutex);
  // A session still held by some back-end is reused rather than started a second time.
  std::shared_ptr<void> session = sSession.lock();
  if (session)
    return session;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // On failure the caller gets null, so its loads and PNG writes refuse to run.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
    return nullptr;
  // The startup token is stored as the pointer's value; the deleter takes the same mutex, so a
  // shutdown cannot run in the middle of another thread's startup.
  session = std::shared_ptr<void>(reinterpret_cast<void*>(token), [](void* p) {
    std::lock_guard<std::mutex> shutdownLock(sMutex);
    Gdiplus::GdiplusShutdown(reinterpret_cast<ULONG_PTR>(p));
  });
  sSession = session;
  return session;
}

// A decoded image: premultiplied 0xAARRGGBB pixels, top row first.
class PixelBitmap : public APIBitmap
{
public:
  // The pixel vector is moved in and must hold w * h entries, row after row.
  PixelBitmap(int w, int h, float scale, std::vector<uint32_t>&& pixels)
  : APIBitmap(w, h, scale), mPixels(std::move(pixels))
  {}
  const uint32_t* Pixels() const { return mPixels.data(); }

private:
  std::vector<uint32_t> mPixels;
};

// Takes the decoded source over and copies it, premultiplied, into memory of our own.
std::unique_ptr<APIBitmap> Decode(Gdiplus::Bitmap* pSource, float scale)
{
  // Owning the source from the start deletes the GDI+ bitmap on every return path, including the
  // failure paths.
  std::unique_ptr<Gdiplus::Bitmap> source(pSource);
  if (!source || source->GetLastStatus() != Gdiplus::Ok)
    return nullptr;
  const int w = static_cast<int>(source->GetWidth());
  const int h = static_cast<int>(source->GetHeight());
  if (w <= 0 || h <= 0)
    return nullptr;
  // The product is formed in size_t, so a large width times height does not overflow int.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  Gdiplus::BitmapData data;
  data.Width = static_cast<UINT>(w);
  data.Height = static_cast<UINT>(h);
  // Rows are packed with no padding, matching PixelBitmap's layout.
  data.Stride = 4 * w;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = pixels.data();
  data.Reserved = 0;
  Gdiplus::Rect all(0, 0, w, h);
  // Reading into our own buffer converts the pixels as they are read.
  if (source->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                       &data) != Gdiplus::Ok)
    return nullptr;
  // With a caller's buffer, unlocking leaves the converted pixels in our vector, which then passes
  // to the bitmap.
  source->UnlockBits(&data);
  return std::unique_ptr<APIBitmap>(new PixelBitmap(w, h, scale, std::move(pixels)));
}

// Finds the CLSID of the installed encoder whose MIME type is PNG; false when GDI+ lists none.
bool FindPngEncoder(CLSID& clsid)
{
  UINT count = 0, size = 0;
  // The size counts bytes for the codec records together with their strings, so the buffer is raw
  // bytes rather than an array of records.
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
    return false;
  std::vector<unsigned char> buffer(size);
  auto* pCodecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, pCodecs) != Gdiplus::Ok)
    return false;
  for (UINT i = 0; i < count; ++i)
  {
    if (std::wcscmp(pCodecs[i].MimeType, L"image/png") == 0)
    {
      clsid = pCodecs[i].Clsid;
      return true;
    }
  }
  return false;
}

} // namespace

// The result of Layout: font points into mFonts or mFallbackFont and stays valid only while that
// entry lives; glyphX has one entry per UTF-16 unit of str.
struct IGraphicsGDIPlus::TextLayout
{
  Font* font = nullptr;
  std::wstring str;
  float size = 0.f;
  float x = 0.f;        // where the first glyph starts, points
  float baseline = 0.f; // points
  float advance = 0.f;  // points
  float ascent = 0.f;
  float descent = 0.f;
  std::vector<float> glyphX; // each glyph's origin from x, points
};

// A DC compatible with the screen, used only to select fonts and read outlines; when it cannot be
// made, font loading and text fail.
IGraphicsGDIPlus::IGraphicsGDIPlus() : mSession(AcquireGdiplus()), mDC(CreateCompatibleDC(nullptr)) {}

IGraphicsGDIPlus::~IGraphicsGDIPlus()
{
  // Fonts go first, while their DC and the GDI+ session still exist, since each one deletes its
  // GDI font and memory registration.
  mFonts.clear();
  mFallbackFont.reset();
  if (mDC)
    DeleteDC(static_cast<HDC>(mDC));
}

std::unique_ptr<APIBitmap> IGraphicsGDIPlus::LoadAPIBitmap(const char* path, float scale)
{
  if (!mSession || !CStringHasContents(path))
    return nullptr;
  // GDI+ wants UTF-16 paths; Decode rejects both a null result and one carrying an error status.
  return Decode(Gdiplus::Bitmap::FromFile(UTF8ToUTF16(path).c_str()), scale);
}

std::unique_ptr<APIBitmap> IGraphicsGDIPlus::LoadAPIBitmap(const void* pData, int dataSize, float scale)
{
  if (!mSession || !pData || dataSize <= 0)
    return nullptr;
  // The stream holds its own copy of the bytes; the image is decoded completely before the stream goes.
  IStream* pStream = SHCreateMemStream(static_cast<const BYTE*>(pData), static_cast<UINT>(dataSize));
  if (!pStream)
    return nullptr;
  std::unique_ptr<APIBitmap> bitmap = Decode(Gdiplus::Bitmap::FromStream(pStream), scale);
  // Decode has already copied the pixels, so the stream can go.
  pStream->Release();
  return bitmap;
}

bool IGraphicsGDIPlus::LoadFont(const char* fontID, const char* path)
{
  if (!CStringHasContents(fontID) || !CStringHasContents(path))
    return false;
  // The whole file is read in 64 KiB chunks and handed to the data overload, which copies the
  // bytes again into the font.
  FILE* f = _wfopen(UTF8ToUTF16(path).c_str(), L"rb");
  if (!f)
    return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  // An empty file fails without a font being made.
  return !bytes.empty() && LoadFont(fontID, bytes.data(), static_cast<int>(bytes.size()));
}

bool IGraphicsGDIPlus::LoadFont(const char* fontID, const void* pData, int dataSize)
{
  if (!mSession || !mDC || !CStringHasContents(fontID) || !pData || dataSize <= 0)
    return false;
  // On failure any font already filed under this ID is kept; on success the old one is destroyed,
  // removing its registration.
  std::unique_ptr<Font> font(new Font());
  if (!font->InitFromData(pData, dataSize))
    return false;
  mFonts[fontID] = std::move(font);
  return true;
}

bool IGraphicsGDIPlus::HasFont(const char* fontID) const { return fontID && mFonts.count(fontID) > 0; }

// Returns an empty string for a null or unknown ID.
std::wstring IGraphicsGDIPlus::GetFontFamilyName(const char* fontID) const
{
  auto it = fontID ? mFonts.find(fontID) : mFonts.end();
  return it == mFonts.end() ? std::wstring() : it->second->FamilyName();
}

bool IGraphicsGDIPlus::SetTargetSize(int pixelWidth, int pixelHeight)
{
  if (pixelWidth <= 0 || pixelHeight <= 0)
    return false;
  mTargetPixels.assign(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight), 0u);
  mTargetWidth = pixelWidth;
  mTargetHeight = pixelHeight;
  // The bottom clip is the whole target; PopClip never removes it, so a target of any size always
  // has a current clip.
  mClips.assign(1, PixelRect{0, 0, pixelWidth, pixelHeight});
  return true;
}

// The rectangle rounded outwards to whole device pixels, so a clipped edge never cuts a pixel.
IGraphicsGDIPlus::PixelRect IGraphicsGDIPlus::DeviceRectOut(const IRECT& bounds) const
{
  // The tolerance keeps an edge that already lies on a pixel boundary (up to float error) where it is.
  constexpr double kTolerance = 1e-3;
  const double s = mBackingScale;
  // For example, at scale 2 a left edge of 10.3 points gives floor(20.6) = 20, while a right edge
  // landing at 29.9999 gives ceil(29.9989) = 30, not 31.
  return PixelRect{
    static_cast<int>(std::floor(bounds.L * s + kTolerance)), static_cast<int>(std::floor(bounds.T * s + kTolerance)),
    static_cast<int>(std::ceil(bounds.R * s - kTolerance)), static_cast<int>(std::ceil(bounds.B * s - kTolerance))};
}

void IGraphicsGDIPlus::PushClip(const IRECT& bounds)
{
  if (mClips.empty())
    return;
  const PixelRect r = DeviceRectOut(bounds);
  const PixelRect& c = CurrentClip();
  // The new clip is the intersection with the current one; it may come out empty (l >= r), in
  // which case later fills touch nothing.
  mClips.push_back(PixelRect{std::max(r.l, c.l), std::max(r.t, c.t), std::min(r.r, c.r), std::min(r.b, c.b)});
}

void IGraphicsGDIPlus::PopClip()
{
  // Extra pops are ignored, so unbalanced calls cannot remove the whole-target clip.
  if (mClips.size() > 1)
    mClips.pop_back();
}

void IGraphicsGDIPlus::Clear(const IRECT& bounds)
{
  if (mClips.empty())
    return;
  const PixelRect r = DeviceRectOut(bounds);
  const PixelRect& c = CurrentClip();
  // Only pixels inside both the rectangle and the current clip are set to transparent, with no
  // blending.
  for (int y = std::max(r.t, c.t); y < std::min(r.b, c.b); ++y)
    for (int x = std::max(r.l, c.l); x < std::min(r.r, c.r); ++x)
      mTargetPixels[static_cast<size_t>(y) * static_cast<size_t>(mTargetWidth) + static_cast<size_t>(x)] = 0u;
}

// Source-over with a premultiplied colour in A, R, G, B order scaled by coverage: for
// half-transparent red {0.5, 0.5, 0, 0} at full coverage over opaque white, A = 127.5 + 127.5 =
// 255 and G = 0 + 127.5 rounds to 128, giving 0xFFFF8080. The caller must pass a pixel inside the
// target.
void IGraphicsGDIPlus::Blend(int x, int y, const float (&color)[4], float coverage)
{
  uint32_t& pixel = mTargetPixels[static_cast<size_t>(y) * static_cast<size_t>(mTargetWidth) + static_cast<size_t>(x)];
  const float srcA = color[0] * coverage;
  const float keep = 1.f - srcA;
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k)
  {
    const int shift = 24 - 8 * k; // A, R, G, B
    const float dst = static_cast<float>((pixel >> shift) & 0xFF);
    const float value = color[k] * coverage * 255.f + dst * keep;
    out |= static_cast<uint32_t>(Clip(static_cast<int>(value + 0.5f), 0, 255)) << shift;
  }
  pixel = out;
}

void IGraphicsGDIPlus::DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY,
                                  const IBlend* pBlend)
{
  if (mClips.empty() || dest.Empty())
    return;
  // The bitmap must come from this back-end's LoadAPIBitmap, whose images are all PixelBitmap.
  const auto& image = static_cast<const PixelBitmap&>(bitmap);
  const double scale = bitmap.GetScale();
  const float s = mBackingScale;

  // Only the frame's own pixels are sampled, their edges repeated outwards, so neighbouring frames never bleed in.
  const int x0 = static_cast<int>(std::max(0.0, std::floor(srcX * scale)));
  const int y0 = static_cast<int>(std::max(0.0, std::floor(srcY * scale)));
  const int x1 =
    static_cast<int>(std::min(static_cast<double>(bitmap.GetWidth()), std::ceil((srcX + dest.W()) * scale)));
  const int y1 =
    static_cast<int>(std::min(static_cast<double>(bitmap.GetHeight()), std::ceil((srcY + dest.H()) * scale)));
  if (x1 <= x0 || y1 <= y0)
    return;

  // Device position of the frame's first pixel, and source pixels per device pixel.
  const float originX = (dest.L - srcX + static_cast<float>(x0 / scale)) * s;
  const float originY = (dest.T - srcY + static_cast<float>(y0 / scale)) * s;
  // For an image at scale 2 drawn at backing scale 1, r = 2 source pixels per device pixel.
  const float r = static_cast<float>(scale) / s;

  // The destination rectangle clips with exact coverage at edges that fall inside a pixel.
  const float dl = dest.L * s, dt = dest.T * s, dr = dest.R * s, db = dest.B * s;
  const PixelRect& clip = CurrentClip();
  // Every device pixel the destination touches, cut to the clip; pixels the destination only
  // partly covers are weighted by Overlap below.
  const int xs = std::max(clip.l, static_cast<int>(std::floor(dl))),
            xe = std::min(clip.r, static_cast<int>(std::ceil(dr)));
  const int ys = std::max(clip.t, static_cast<int>(std::floor(dt))),
            ye = std::min(clip.b, static_cast<int>(std::ceil(db)));
  if (xe <= xs || ye <= ys)
    return;

  const BitmapResampler resampler(image.Pixels(), static_cast<size_t>(bitmap.GetWidth()), x0, y0, x1, y1, originX,
                                  originY, r, xs, xe, ys, ye);
  // Only the blend's weight reaches the pixels; compositing is always Blend's source-over.
  const float weight = BlendWeight(pBlend);
  for (int y = ys; y < ye; ++y)
  {
    const float coverageY = Overlap(static_cast<float>(y), static_cast<float>(y + 1), dt, db);
    for (int x = xs; x < xe; ++x)
    {
      float color[4];
      resampler.Sample(x, y, color);
      const float coverage = coverageY * Overlap(static_cast<float>(x), static_cast<float>(x + 1), dl, dr) * weight;
      // Pixels with no coverage or a fully transparent sample are skipped, leaving the target as
      // it was.
      if (coverage > 0.f && color[0] > 0.f)
        Blend(x, y, color, coverage);
    }
  }
}

void IGraphicsGDIPlus::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  if (mClips.empty())
    return;
  const float s = mBackingScale;
  const float l = bounds.L * s, t = bounds.T * s, r = bounds.R * s, b = bounds.B * s;
  const PixelRect& clip = CurrentClip();
  // Channels are clamped to 0..255 and multiplied by alpha times the blend weight, the
  // premultiplied form Blend expects.
  const float a = static_cast<float>(Clip(color.A, 0, 255)) / 255.f * BlendWeight(pBlend);
  const float premultiplied[4] = {a, a * static_cast<float>(Clip(color.R, 0, 255)) / 255.f,
                                  a * static_cast<float>(Clip(color.G, 0, 255)) / 255.f,
                                  a * static_cast<float>(Clip(color.B, 0, 255)) / 255.f};
  for (int y = std::max(clip.t, static_cast<int>(std::floor(t))); y < std::min(clip.b, static_cast<int>(std::ceil(b)));
       ++y)
  {
    const float coverageY = Overlap(static_cast<float>(y), static_cast<float>(y + 1), t, b);
    for (int x = std::max(clip.l, static_cast<int>(std::floor(l)));
         x < std::min(clip.r, static_cast<int>(std::ceil(r))); ++x)
    {
      const float coverage = coverageY * Overlap(static_cast<float>(x), static_cast<float>(x + 1), l, r);
      if (coverage > 0.f)
        Blend(x, y, premultiplied, coverage);
    }
  }
}

// A null or unknown ID yields the fallback, made lazily once; when it cannot be made this returns
// null and tries again on the next call.
IGraphicsGDIPlus::Font* IGraphicsGDIPlus::FindFont(const char* fontID)
{
  auto it = fontID ? mFonts.find(fontID) : mFonts.end();
  if (it != mFonts.end())
    return it->second.get();
  // A font that was never registered falls back to a system sans-serif, which keeps the text readable.
  if (!mFallbackFont && mDC)
  {
    std::unique_ptr<Font> fallback(new Font());
    if (fallback->InitFromSystem(static_cast<HDC>(mDC), L"Arial"))
      mFallbackFont = std::move(fallback);
  }
  return mFallbackFont.get();
}

// Text sits as it does on the other platforms: ascent and descent, each glyph's advance and each glyph's position are
// whole device pixels (rounded as FreeType and Cairo round them when metrics are hinted).
bool IGraphicsGDIPlus::Layout(const IText& text, const char* str, const IRECT& bounds, TextLayout& layout)
{
  // False for a null string, no DC, a non-positive backing scale or no usable font; the layout is
  // then incomplete.
  if (!str || !mDC || mBackingScale <= 0.f)
    return false;
  layout.font = FindFont(text.mFont);
  if (!layout.font)
    return false;
  const FontMetrics& metrics = layout.font->Metrics();
  const float s = mBackingScale;
  layout.size = text.mSize;
  // For example, size 12 at scale 2 with 2048 units per em gives 24/2048 device pixels per unit:
  // an ascender of 1854 makes ceil(21.7) = 22 pixels, 11 points, and a descender of -434 makes
  // -floor(-5.1) = 6 pixels, 3 points.
  const float devicePerEm = text.mSize * s / static_cast<float>(metrics.unitsPerEm);
  layout.ascent = std::ceil(static_cast<float>(metrics.ascender) * devicePerEm) / s;
  layout.descent = -std::floor(static_cast<float>(metrics.descender) * devicePerEm) / s;
  layout.str = UTF8ToUTF16(str);
  layout.glyphX.clear();
  float pen = 0.f;
  for (wchar_t c : layout.str)
  {
    layout.glyphX.push_back(pen);
    // Each advance is rounded to whole device pixels before returning to points, so every glyph
    // origin lands on a pixel relative to x; GetGlyph also fills the font's cache.
    pen += std::round(layout.font->GetGlyph(static_cast<HDC>(mDC), c).advance * devicePerEm) / s;
  }
  layout.advance = pen;

  switch (text.mAlign)
  {
    case EAlign::Near:
      layout.x = bounds.L;
      break;
    case EAlign::Center:
      layout.x = bounds.MW() - 0.5f * layout.advance;
      break;
    case EAlign::Far:
      layout.x = bounds.R - layout.advance;
      break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top:
      layout.baseline = bounds.T + layout.ascent;
      break;
    case EVAlign::Middle:
      // Centres the span from ascent to descent on the middle of the bounds.
      layout.baseline = bounds.MH() + 0.5f * (layout.ascent - layout.descent);
      break;
    case EVAlign::Bottom:
      layout.baseline = bounds.B - layout.descent;
      break;
  }
  return true;
}

void IGraphicsGDIPlus::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (mClips.empty() || !CStringHasContents(str))
    return;
  TextLayout layout;
  if (!Layout(text, str, bounds, layout))
    return;
  const float s = mBackingScale;
  const FontMetrics& metrics = layout.font->Metrics();
  const float devicePerEm = layout.size * s / static_cast<float>(metrics.unitsPerEm);

  // Device positions of the outlines: glyph origins on whole pixels, then the rotation about the bounds' centre.
  const float angle = text.mAngle * 3.14159265358979f / 180.f;
  const float cosA = std::cos(angle), sinA = std::sin(angle);
  const float cx = bounds.MW() * s, cy = bounds.MH() * s;
  std::vector<std::vector<OutlinePoint>> contours;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  // The baseline and each glyph origin are rounded to whole device pixels before the outline is
  // added, so unrotated text keeps the pixel positions Layout chose.
  const float baseline = std::round(layout.baseline * s);
  for (size_t i = 0; i < layout.str.size(); ++i)
  {
    const Font::Glyph& glyph = layout.font->GetGlyph(static_cast<HDC>(mDC), layout.str[i]);
    const float originX = std::round((layout.x + layout.glyphX[i]) * s);
    for (const auto& outline : glyph.contours)
    {
      std::vector<OutlinePoint> contour;
      contour.reserve(outline.size());
      for (const OutlinePoint& p : outline)
      {
        // Outlines are y up, so y is subtracted from the baseline; points are taken relative to
        // the centre, rotated, then shifted back.
        const float px = originX + p.x * devicePerEm - cx, py = baseline - p.y * devicePerEm - cy;
        const OutlinePoint q{cx + px * cosA - py * sinA, cy + px * sinA + py * cosA};
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        contour.push_back(q);
      }
      contours.push_back(std::move(contour));
    }
  }
  // A string whose glyphs have no outlines, such as spaces alone, draws nothing.
  if (contours.empty())
    return;

  const PixelRect& clip = CurrentClip();
  // A pixel of margin around the outlines' box, cut to the clip; gx..gr later filters columns and
  // gy..gb sets the grid's rows.
  const int gx = std::max(clip.l, static_cast<int>(std::floor(minX)) - 1);
  const int gy = std::max(clip.t, static_cast<int>(std::floor(minY)) - 1);
  const int gr = std::min(clip.r, static_cast<int>(std::ceil(maxX)) + 1);
  const int gb = std::min(clip.b, static_cast<int>(std::ceil(maxY)) + 1);
  if (gr <= gx || gb <= gy)
    return;
  // The grid spans the whole text horizontally (coverage sums along a row), clipped only vertically here.
  const int left = static_cast<int>(std::floor(minX)) - 1;
  const int width = static_cast<int>(std::ceil(maxX)) + 1 - left;
  CoverageGrid grid(width, gb - gy);
  for (const auto& contour : contours)
    for (size_t k = 0; k < contour.size(); ++k)
    {
      const OutlinePoint& a = contour[k];
      // The index wraps to the first point, closing each contour.
      const OutlinePoint& b = contour[(k + 1) % contour.size()];
      grid.Line(a.x - static_cast<float>(left), a.y - static_cast<float>(gy), b.x - static_cast<float>(left),
                b.y - static_cast<float>(gy));
    }

  // Same premultiplication as FillRect, from the style's foreground colour.
  const float alpha = static_cast<float>(Clip(text.mFGColor.A, 0, 255)) / 255.f * BlendWeight(pBlend);
  const float color[4] = {alpha, alpha * static_cast<float>(Clip(text.mFGColor.R, 0, 255)) / 255.f,
                          alpha * static_cast<float>(Clip(text.mFGColor.G, 0, 255)) / 255.f,
                          alpha * static_cast<float>(Clip(text.mFGColor.B, 0, 255)) / 255.f};
  grid.ForEachCovered([&](int x, int y, float coverage) {
    const int px = left + x;
    // Columns outside the horizontal clip are dropped here, after the grid has summed coverage
    // across the full row.
    if (px >= gx && px < gr)
      Blend(px, gy + y, color, coverage);
  });
}

float IGraphicsGDIPlus::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  TextLayout layout;
  if (!Layout(text, str, bounds, layout))
    return 0.f;
  // bounds is read for alignment and then replaced by the box from ascent to descent across the
  // advance; on failure it is left unchanged and 0 is returned.
  bounds =
    IRECT(layout.x, layout.baseline - layout.ascent, layout.x + layout.advance, layout.baseline + layout.descent);
  return layout.advance;
}

IColor IGraphicsGDIPlus::GetPixel(int x, int y) const
{
  if (mTargetPixels.empty() || x < 0 || y < 0 || x >= mTargetWidth || y >= mTargetHeight)
    return COLOR_TRANSPARENT;
  // Off-target coordinates and an unsized target read as transparent.
  return UnpremultipliedColor(
    mTargetPixels[static_cast<size_t>(y) * static_cast<size_t>(mTargetWidth) + static_cast<size_t>(x)]);
}

bool IGraphicsGDIPlus::WritePNG(const char* path) const
{
  CLSID png;
  if (!mSession || mTargetPixels.empty() || !CStringHasContents(path) || !FindPngEncoder(png))
    return false;
  // The GDI+ bitmap wraps the target's pixels with a matching stride and premultiplied format, so
  // the PNG receives them as they are stored.
  Gdiplus::Bitmap image(mTargetWidth, mTargetHeight, 4 * mTargetWidth, PixelFormat32bppPARGB,
                        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(mTargetPixels.data())));
  return image.Save(UTF8ToUTF16(path).c_str(), &png, nullptr) == Gdiplus::Ok;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
