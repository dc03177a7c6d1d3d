#include "IGraphicsGDIPlus.h"
#include "IPlugWinUTF8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
// The system headers rename these to their ANSI variants, which would rename the surface's own methods.
#undef DrawText
#undef LoadBitmap

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace
{
// GDI+ runs while any back-end lives: started by the first, shut down after the last. It must never be started
// from a library's entry point, so it is started here, on the thread that creates a surface.
std::shared_ptr<void> AcquireGdiplus()
{
  static std::mutex sMutex;
  static std::weak_ptr<void> sSession;
  std::lock_guard<std::mutex> lock(sMutex);
  std::shared_ptr<void> session = sSession.lock();
  if (session)
    return session;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
    return nullptr;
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
  PixelBitmap(int w, int h, float scale, std::vector<uint32_t>&& pixels) : APIBitmap(w, h, scale), mPixels(std::move(pixels)) {}
  const uint32_t* Pixels() const { return mPixels.data(); }

private:
  std::vector<uint32_t> mPixels;
};

// Takes the decoded source over and copies it, premultiplied, into memory of our own.
std::unique_ptr<APIBitmap> Decode(Gdiplus::Bitmap* pSource, float scale)
{
  std::unique_ptr<Gdiplus::Bitmap> source(pSource);
  if (!source || source->GetLastStatus() != Gdiplus::Ok)
    return nullptr;
  const int w = static_cast<int>(source->GetWidth());
  const int h = static_cast<int>(source->GetHeight());
  if (w <= 0 || h <= 0)
    return nullptr;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  Gdiplus::BitmapData data;
  data.Width = static_cast<UINT>(w);
  data.Height = static_cast<UINT>(h);
  data.Stride = 4 * w;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = pixels.data();
  data.Reserved = 0;
  Gdiplus::Rect all(0, 0, w, h);
  // Reading into our own buffer converts the pixels as they are read.
  if (source->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok)
    return nullptr;
  source->UnlockBits(&data);
  return std::unique_ptr<APIBitmap>(new PixelBitmap(w, h, scale, std::move(pixels)));
}

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t ReadS16(const unsigned char* p) { return static_cast<int16_t>(ReadU16(p)); }
uint32_t ReadU32(const unsigned char* p)
{
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool FindPngEncoder(CLSID& clsid)
{
  UINT count = 0, size = 0;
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

float Overlap(float a0, float a1, float b0, float b1) { return std::max(0.f, std::min(a1, b1) - std::max(a0, b0)); }

// The taps of one output pixel along one axis: source pixel indices (already clamped into the frame, which repeats
// its edge pixels outwards) and their weights, summing to 1.
struct Taps
{
  int first = 0; // index into the shared weight and index arrays
  int count = 0;
};

// The filter of Cairo's "good" quality: a box as wide as the scale (source pixels per output pixel) seen through a
// box one source pixel wide, i.e. the weight of a source pixel at distance t from the sample is
// max(0, min(1, (r + 1) / 2 - |t|)). From three-quarter size up the width is 1, which is bilinear.
void MakeTaps(float centre, float r, int nSource, std::vector<int>& indices, std::vector<float>& weights, Taps& taps)
{
  const float width = r >= 4.f / 3.f ? std::min(r, 16.f) : 1.f;
  const float half = 0.5f * (width + 1.f);
  const int first = static_cast<int>(std::floor(centre - half));
  const int last = static_cast<int>(std::ceil(centre + half));
  taps.first = static_cast<int>(weights.size());
  float sum = 0.f;
  for (int i = first; i <= last; ++i)
  {
    const float t = std::fabs(static_cast<float>(i) + 0.5f - centre);
    const float w = std::max(0.f, std::min(1.f, half - t));
    if (w <= 0.f)
      continue;
    indices.push_back(Clip(i, 0, nSource - 1));
    weights.push_back(w);
    sum += w;
  }
  taps.count = static_cast<int>(weights.size()) - taps.first;
  for (int k = taps.first; k < taps.first + taps.count; ++k)
    weights[static_cast<size_t>(k)] /= sum;
}

// Accumulates the signed area that closed outlines cover in each pixel of a grid (exact-area antialiasing): each line
// adds, per row it crosses, the area to its right into the cells it passes; summing a row from the left then gives
// each pixel's coverage.
class CoverageGrid
{
public:
  CoverageGrid(int w, int h) : mW(w), mH(h), mCells(static_cast<size_t>(w + 2) * static_cast<size_t>(h), 0.f) {}

  void Line(float x0, float y0, float x1, float y1)
  {
    if (y0 == y1)
      return;
    const float dir = y0 < y1 ? 1.f : -1.f;
    if (y0 > y1)
    {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    int yStart = static_cast<int>(std::floor(y0));
    if (yStart < 0)
    {
      x += (0.f - y0) * dxdy;
      yStart = 0;
    }
    const int yEnd = std::min(mH, static_cast<int>(std::ceil(y1)));
    for (int y = yStart; y < yEnd; ++y)
    {
      const float dy = std::min(static_cast<float>(y + 1), y1) - std::max(static_cast<float>(y), y0);
      const float xNext = x + dxdy * dy;
      const float d = dy * dir;
      const float xa = std::min(x, xNext);
      const float xb = std::max(x, xNext);
      float* row = &mCells[static_cast<size_t>(y) * static_cast<size_t>(mW + 2)];
      const float xaFloor = std::floor(xa);
      const int ia = static_cast<int>(xaFloor);
      const int ib = static_cast<int>(std::ceil(xb));
      if (ia < 0 || ib > mW + 1)
      {
        x = xNext;
        continue; // outside the grid, which is made larger than any outline drawn into it
      }
      if (ib <= ia + 1)
      {
        // Within one cell: the part right of the line's mean x goes to the next cell.
        const float xm = 0.5f * (x + xNext) - xaFloor;
        row[ia] += d - d * xm;
        row[ia + 1] += d * xm;
      }
      else
      {
        // Across cells: the area under the line grows linearly between the two end cells.
        const float s = 1.f / (xb - xa);
        const float fa = xa - xaFloor;
        const float a0 = 0.5f * s * (1.f - fa) * (1.f - fa);
        const float fb = xb - std::ceil(xb) + 1.f;
        const float am = 0.5f * s * fb * fb;
        row[ia] += d * a0;
        if (ib == ia + 2)
          row[ia + 1] += d * (1.f - a0 - am);
        else
        {
          const float a1 = s * (1.5f - fa);
          row[ia + 1] += d * (a1 - a0);
          for (int i = ia + 2; i < ib - 1; ++i)
            row[i] += d * s;
          const float a2 = a1 + static_cast<float>(ib - ia - 3) * s;
          row[ib - 1] += d * (1.f - a2 - am);
        }
        row[ib] += d * am;
      }
      x = xNext;
    }
  }

  /** Calls f(x, y, coverage) for every covered cell. */
  template <typename F>
  void ForEachCovered(F&& f) const
  {
    for (int y = 0; y < mH; ++y)
    {
      const float* row = &mCells[static_cast<size_t>(y) * static_cast<size_t>(mW + 2)];
      float sum = 0.f;
      for (int x = 0; x < mW; ++x)
      {
        sum += row[x];
        const float coverage = std::min(1.f, std::fabs(sum));
        if (coverage > 1.f / 512.f)
          f(x, y, coverage);
      }
    }
  }

private:
  int mW;
  int mH;
  std::vector<float> mCells;
};

struct Point
{
  float x, y;
};

float FixedToFloat(const FIXED& f) { return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.f; }
} // namespace

// One font: its outlines in em units, read through GDI from a font registered for this process (or a system
// family), cached per character.
class IGraphicsGDIPlus::Font
{
public:
  struct Glyph
  {
    std::vector<std::vector<Point>> contours; // closed polygons, em units, y up
    float advance = 0.f;                      // em units
  };

  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font()
  {
    if (mHFont)
      DeleteObject(mHFont);
    if (mSystemHandle)
      RemoveFontMemResourceEx(mSystemHandle);
  }

  /** A font from TrueType data: registered privately for this process under its family name. */
  bool InitFromData(const void* pData, int dataSize)
  {
    if (!ReadFontMetrics(pData, dataSize, mMetrics))
      return false;
    mBytes.assign(static_cast<const unsigned char*>(pData), static_cast<const unsigned char*>(pData) + dataSize);
    // GDI+ tells the family name.
    Gdiplus::PrivateFontCollection collection;
    INT found = 0;
    Gdiplus::FontFamily family;
    if (collection.AddMemoryFont(mBytes.data(), dataSize) != Gdiplus::Ok || collection.GetFamilies(1, &family, &found) != Gdiplus::Ok ||
        found != 1)
      return false;
    WCHAR name[LF_FACESIZE] = {};
    family.GetFamilyName(name);
    mFamilyName = name;
    DWORD nFonts = 0;
    mSystemHandle = AddFontMemResourceEx(mBytes.data(), static_cast<DWORD>(dataSize), nullptr, &nFonts);
    return mSystemHandle && CreateAtEmSize();
  }

  /** A family installed with the system; its metrics come from GDI. */
  bool InitFromSystem(HDC dc, const wchar_t* familyName)
  {
    mFamilyName = familyName;
    mMetrics.unitsPerEm = 2048; // measured again below at the font's own em size
    if (!CreateAtEmSize())
      return false;
    HGDIOBJ old = SelectObject(dc, mHFont);
    OUTLINETEXTMETRICW otm = {};
    otm.otmSize = sizeof(otm);
    const bool ok = GetOutlineTextMetricsW(dc, sizeof(otm), &otm) != 0;
    SelectObject(dc, old);
    if (!ok || otm.otmEMSquare == 0)
      return false;
    mMetrics.unitsPerEm = static_cast<int>(otm.otmEMSquare);
    mMetrics.ascender = otm.otmAscent;
    mMetrics.descender = otm.otmDescent;
    DeleteObject(mHFont);
    mHFont = nullptr;
    return CreateAtEmSize();
  }

  const FontMetrics& Metrics() const { return mMetrics; }
  const std::wstring& FamilyName() const { return mFamilyName; }

  const Glyph& GetGlyph(HDC dc, wchar_t c)
  {
    auto it = mGlyphs.find(c);
    if (it != mGlyphs.end())
      return it->second;
    Glyph& glyph = mGlyphs[c];
    HGDIOBJ old = SelectObject(dc, mHFont);
    GLYPHMETRICS gm = {};
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const UINT format = GGO_NATIVE | GGO_UNHINTED;
    const DWORD size = GetGlyphOutlineW(dc, c, format, &gm, 0, nullptr, &identity);
    if (size != GDI_ERROR)
    {
      glyph.advance = static_cast<float>(gm.gmCellIncX);
      if (size > 0)
      {
        std::vector<unsigned char> buffer(size);
        if (GetGlyphOutlineW(dc, c, format, &gm, size, buffer.data(), &identity) != GDI_ERROR)
          ReadOutline(buffer, glyph);
      }
    }
    SelectObject(dc, old);
    return glyph;
  }

private:
  // The font at a height of one em in pixels, so that outlines and advances come in em units.
  bool CreateAtEmSize()
  {
    mHFont = CreateFontW(-mMetrics.unitsPerEm, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, mFamilyName.c_str());
    return mHFont != nullptr;
  }

  // TrueType outlines as GDI gives them: per contour a start point, then lines, quadratic B-splines (consecutive
  // off-curve points with implied on-curve midpoints) or cubic Beziers. Curves become short lines.
  static void ReadOutline(const std::vector<unsigned char>& buffer, Glyph& glyph)
  {
    constexpr int kCurveSteps = 8; // lines per curve piece: finer than a pixel at the sizes the editor uses
    size_t pos = 0;
    while (pos + sizeof(TTPOLYGONHEADER) <= buffer.size())
    {
      TTPOLYGONHEADER header;
      std::memcpy(&header, &buffer[pos], sizeof(header));
      if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof(header) || pos + header.cb > buffer.size())
        return;
      std::vector<Point> contour;
      Point current{FixedToFloat(header.pfxStart.x), FixedToFloat(header.pfxStart.y)};
      contour.push_back(current);
      size_t curvePos = pos + sizeof(header);
      const size_t end = pos + header.cb;
      while (curvePos + 2 * sizeof(WORD) <= end)
      {
        WORD type = 0, count = 0;
        std::memcpy(&type, &buffer[curvePos], sizeof(WORD));
        std::memcpy(&count, &buffer[curvePos + sizeof(WORD)], sizeof(WORD));
        const size_t pointsPos = curvePos + 2 * sizeof(WORD);
        if (pointsPos + count * sizeof(POINTFX) > end)
          return;
        std::vector<Point> pts(count);
        for (WORD i = 0; i < count; ++i)
        {
          POINTFX p;
          std::memcpy(&p, &buffer[pointsPos + i * sizeof(POINTFX)], sizeof(POINTFX));
          pts[i] = Point{FixedToFloat(p.x), FixedToFloat(p.y)};
        }
        if (type == TT_PRIM_LINE)
        {
          for (const Point& p : pts)
            contour.push_back(p);
        }
        else if (type == TT_PRIM_QSPLINE)
        {
          for (size_t i = 0; i + 1 < pts.size(); ++i)
          {
            const Point control = pts[i];
            const Point to = (i + 2 == pts.size()) ? pts[i + 1] : Point{0.5f * (pts[i].x + pts[i + 1].x), 0.5f * (pts[i].y + pts[i + 1].y)};
            for (int k = 1; k <= kCurveSteps; ++k)
            {
              const float t = static_cast<float>(k) / kCurveSteps, u = 1.f - t;
              contour.push_back(Point{u * u * current.x + 2.f * u * t * control.x + t * t * to.x,
                                      u * u * current.y + 2.f * u * t * control.y + t * t * to.y});
            }
            current = to;
          }
        }
        else if (type == TT_PRIM_CSPLINE)
        {
          for (size_t i = 0; i + 2 < pts.size(); i += 3)
          {
            const Point c1 = pts[i], c2 = pts[i + 1], to = pts[i + 2];
            for (int k = 1; k <= kCurveSteps; ++k)
            {
              const float t = static_cast<float>(k) / kCurveSteps, u = 1.f - t;
              contour.push_back(Point{u * u * u * current.x + 3.f * u * u * t * c1.x + 3.f * u * t * t * c2.x + t * t * t * to.x,
                                      u * u * u * current.y + 3.f * u * u * t * c1.y + 3.f * u * t * t * c2.y + t * t * t * to.y});
            }
            current = to;
          }
        }
        if (!contour.empty())
          current = contour.back();
        curvePos = pointsPos + count * sizeof(POINTFX);
      }
      glyph.contours.push_back(std::move(contour));
      pos = end;
    }
  }

  std::vector<unsigned char> mBytes; // the registered font reads from this memory while it lives
  HANDLE mSystemHandle = nullptr;
  HFONT mHFont = nullptr;
  std::wstring mFamilyName;
  FontMetrics mMetrics;
  std::map<wchar_t, Glyph> mGlyphs;
};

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

IGraphicsGDIPlus::IGraphicsGDIPlus() : mSession(AcquireGdiplus()), mDC(CreateCompatibleDC(nullptr)) {}

IGraphicsGDIPlus::~IGraphicsGDIPlus()
{
  mFonts.clear();
  mFallbackFont.reset();
  if (mDC)
    DeleteDC(static_cast<HDC>(mDC));
}

std::unique_ptr<APIBitmap> IGraphicsGDIPlus::LoadAPIBitmap(const char* path, float scale)
{
  if (!mSession || !CStringHasContents(path))
    return nullptr;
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
  pStream->Release();
  return bitmap;
}

bool IGraphicsGDIPlus::LoadFont(const char* fontID, const char* path)
{
  if (!CStringHasContents(fontID) || !CStringHasContents(path))
    return false;
  FILE* f = _wfopen(UTF8ToUTF16(path).c_str(), L"rb");
  if (!f)
    return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return !bytes.empty() && LoadFont(fontID, bytes.data(), static_cast<int>(bytes.size()));
}

bool IGraphicsGDIPlus::LoadFont(const char* fontID, const void* pData, int dataSize)
{
  if (!mSession || !mDC || !CStringHasContents(fontID) || !pData || dataSize <= 0)
    return false;
  std::unique_ptr<Font> font(new Font());
  if (!font->InitFromData(pData, dataSize))
    return false;
  mFonts[fontID] = std::move(font);
  return true;
}

bool IGraphicsGDIPlus::HasFont(const char* fontID) const { return fontID && mFonts.count(fontID) > 0; }

std::wstring IGraphicsGDIPlus::GetFontFamilyName(const char* fontID) const
{
  auto it = fontID ? mFonts.find(fontID) : mFonts.end();
  return it == mFonts.end() ? std::wstring() : it->second->FamilyName();
}

bool IGraphicsGDIPlus::ReadFontMetrics(const void* pData, int dataSize, FontMetrics& metrics)
{
  const auto* p = static_cast<const unsigned char*>(pData);
  const size_t size = dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
  if (!p || size < 12)
    return false;
  const size_t nTables = ReadU16(p + 4);
  const unsigned char* head = nullptr;
  const unsigned char* hhea = nullptr;
  const unsigned char* os2 = nullptr;
  size_t os2Length = 0;
  for (size_t i = 0; i < nTables; ++i)
  {
    const size_t record = 12 + 16 * i;
    if (record + 16 > size)
      return false;
    const uint32_t offset = ReadU32(p + record + 8);
    const uint32_t length = ReadU32(p + record + 12);
    if (offset > size || length > size - offset)
      return false;
    if (std::memcmp(p + record, "head", 4) == 0 && length >= 54)
      head = p + offset;
    else if (std::memcmp(p + record, "hhea", 4) == 0 && length >= 36)
      hhea = p + offset;
    else if (std::memcmp(p + record, "OS/2", 4) == 0)
    {
      os2 = p + offset;
      os2Length = length;
    }
  }
  if (!head || !hhea)
    return false;
  metrics.unitsPerEm = ReadU16(head + 18);
  if (metrics.unitsPerEm <= 0)
    return false;
  metrics.ascender = ReadS16(hhea + 4);
  metrics.descender = ReadS16(hhea + 6);
  // Like FreeType: the typographic values when the font says to use them (fsSelection bit 7) or when the horizontal
  // header gives none.
  if (os2 && os2Length >= 72)
  {
    const bool useTypo = (ReadU16(os2 + 62) & 0x80) != 0;
    if (useTypo || (metrics.ascender == 0 && metrics.descender == 0))
    {
      metrics.ascender = ReadS16(os2 + 68);
      metrics.descender = ReadS16(os2 + 70);
    }
  }
  return true;
}

bool IGraphicsGDIPlus::SetTargetSize(int pixelWidth, int pixelHeight)
{
  if (pixelWidth <= 0 || pixelHeight <= 0)
    return false;
  mTargetPixels.assign(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight), 0u);
  mTargetWidth = pixelWidth;
  mTargetHeight = pixelHeight;
  mClips.assign(1, PixelRect{0, 0, pixelWidth, pixelHeight});
  return true;
}

// The rectangle rounded outwards to whole device pixels, so a clipped edge never cuts a pixel.
IGraphicsGDIPlus::PixelRect IGraphicsGDIPlus::DeviceRectOut(const IRECT& bounds) const
{
  // The tolerance keeps an edge that already lies on a pixel boundary (up to float error) where it is.
  constexpr double kTolerance = 1e-3;
  const double s = mBackingScale;
  return PixelRect{static_cast<int>(std::floor(bounds.L * s + kTolerance)), static_cast<int>(std::floor(bounds.T * s + kTolerance)),
                   static_cast<int>(std::ceil(bounds.R * s - kTolerance)), static_cast<int>(std::ceil(bounds.B * s - kTolerance))};
}

void IGraphicsGDIPlus::PushClip(const IRECT& bounds)
{
  if (mClips.empty())
    return;
  const PixelRect r = DeviceRectOut(bounds);
  const PixelRect& c = CurrentClip();
  mClips.push_back(PixelRect{std::max(r.l, c.l), std::max(r.t, c.t), std::min(r.r, c.r), std::min(r.b, c.b)});
}

void IGraphicsGDIPlus::PopClip()
{
  if (mClips.size() > 1)
    mClips.pop_back();
}

void IGraphicsGDIPlus::Clear(const IRECT& bounds)
{
  if (mClips.empty())
    return;
  const PixelRect r = DeviceRectOut(bounds);
  const PixelRect& c = CurrentClip();
  for (int y = std::max(r.t, c.t); y < std::min(r.b, c.b); ++y)
    for (int x = std::max(r.l, c.l); x < std::min(r.r, c.r); ++x)
      mTargetPixels[static_cast<size_t>(y) * static_cast<size_t>(mTargetWidth) + static_cast<size_t>(x)] = 0u;
}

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

void IGraphicsGDIPlus::DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, const IBlend* pBlend)
{
  if (mClips.empty() || dest.Empty())
    return;
  const auto& image = static_cast<const PixelBitmap&>(bitmap);
  const double scale = bitmap.GetScale();
  const float s = mBackingScale;

  // Only the frame's own pixels are sampled, their edges repeated outwards, so neighbouring frames never bleed in.
  const int x0 = static_cast<int>(std::max(0.0, std::floor(srcX * scale)));
  const int y0 = static_cast<int>(std::max(0.0, std::floor(srcY * scale)));
  const int x1 = static_cast<int>(std::min(static_cast<double>(bitmap.GetWidth()), std::ceil((srcX + dest.W()) * scale)));
  const int y1 = static_cast<int>(std::min(static_cast<double>(bitmap.GetHeight()), std::ceil((srcY + dest.H()) * scale)));
  if (x1 <= x0 || y1 <= y0)
    return;

  // Device position of the frame's first pixel, and source pixels per device pixel.
  const float originX = (dest.L - srcX + static_cast<float>(x0 / scale)) * s;
  const float originY = (dest.T - srcY + static_cast<float>(y0 / scale)) * s;
  const float r = static_cast<float>(scale) / s;

  // The destination rectangle clips with exact coverage at edges that fall inside a pixel.
  const float dl = dest.L * s, dt = dest.T * s, dr = dest.R * s, db = dest.B * s;
  const PixelRect& clip = CurrentClip();
  const int xs = std::max(clip.l, static_cast<int>(std::floor(dl))), xe = std::min(clip.r, static_cast<int>(std::ceil(dr)));
  const int ys = std::max(clip.t, static_cast<int>(std::floor(dt))), ye = std::min(clip.b, static_cast<int>(std::ceil(db)));
  if (xe <= xs || ye <= ys)
    return;

  std::vector<int> indices;
  std::vector<float> weights;
  std::vector<Taps> columns(static_cast<size_t>(xe - xs)), rows(static_cast<size_t>(ye - ys));
  for (int x = xs; x < xe; ++x)
    MakeTaps((static_cast<float>(x) + 0.5f - originX) * r, r, x1 - x0, indices, weights, columns[static_cast<size_t>(x - xs)]);
  for (int y = ys; y < ye; ++y)
    MakeTaps((static_cast<float>(y) + 0.5f - originY) * r, r, y1 - y0, indices, weights, rows[static_cast<size_t>(y - ys)]);

  const float weight = BlendWeight(pBlend);
  const uint32_t* pixels = image.Pixels();
  const size_t stride = static_cast<size_t>(bitmap.GetWidth());
  for (int y = ys; y < ye; ++y)
  {
    const Taps& row = rows[static_cast<size_t>(y - ys)];
    const float coverageY = Overlap(static_cast<float>(y), static_cast<float>(y + 1), dt, db);
    for (int x = xs; x < xe; ++x)
    {
      const Taps& column = columns[static_cast<size_t>(x - xs)];
      float sum[4] = {0.f, 0.f, 0.f, 0.f};
      for (int j = row.first; j < row.first + row.count; ++j)
      {
        const uint32_t* line = pixels + static_cast<size_t>(y0 + indices[static_cast<size_t>(j)]) * stride + static_cast<size_t>(x0);
        const float wy = weights[static_cast<size_t>(j)];
        for (int i = column.first; i < column.first + column.count; ++i)
        {
          const uint32_t p = line[indices[static_cast<size_t>(i)]];
          const float w = wy * weights[static_cast<size_t>(i)];
          sum[0] += w * static_cast<float>(p >> 24);
          sum[1] += w * static_cast<float>((p >> 16) & 0xFF);
          sum[2] += w * static_cast<float>((p >> 8) & 0xFF);
          sum[3] += w * static_cast<float>(p & 0xFF);
        }
      }
      const float coverage = coverageY * Overlap(static_cast<float>(x), static_cast<float>(x + 1), dl, dr) * weight;
      const float color[4] = {sum[0] / 255.f, sum[1] / 255.f, sum[2] / 255.f, sum[3] / 255.f};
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
  const float a = static_cast<float>(Clip(color.A, 0, 255)) / 255.f * BlendWeight(pBlend);
  const float premultiplied[4] = {a, a * static_cast<float>(Clip(color.R, 0, 255)) / 255.f, a * static_cast<float>(Clip(color.G, 0, 255)) / 255.f,
                                  a * static_cast<float>(Clip(color.B, 0, 255)) / 255.f};
  for (int y = std::max(clip.t, static_cast<int>(std::floor(t))); y < std::min(clip.b, static_cast<int>(std::ceil(b))); ++y)
  {
    const float coverageY = Overlap(static_cast<float>(y), static_cast<float>(y + 1), t, b);
    for (int x = std::max(clip.l, static_cast<int>(std::floor(l))); x < std::min(clip.r, static_cast<int>(std::ceil(r))); ++x)
    {
      const float coverage = coverageY * Overlap(static_cast<float>(x), static_cast<float>(x + 1), l, r);
      if (coverage > 0.f)
        Blend(x, y, premultiplied, coverage);
    }
  }
}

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
  if (!str || !mDC || mBackingScale <= 0.f)
    return false;
  layout.font = FindFont(text.mFont);
  if (!layout.font)
    return false;
  const FontMetrics& metrics = layout.font->Metrics();
  const float s = mBackingScale;
  layout.size = text.mSize;
  const float devicePerEm = text.mSize * s / static_cast<float>(metrics.unitsPerEm);
  layout.ascent = std::ceil(static_cast<float>(metrics.ascender) * devicePerEm) / s;
  layout.descent = -std::floor(static_cast<float>(metrics.descender) * devicePerEm) / s;
  layout.str = UTF8ToUTF16(str);
  layout.glyphX.clear();
  float pen = 0.f;
  for (wchar_t c : layout.str)
  {
    layout.glyphX.push_back(pen);
    pen += std::round(layout.font->GetGlyph(static_cast<HDC>(mDC), c).advance * devicePerEm) / s;
  }
  layout.advance = pen;

  switch (text.mAlign)
  {
    case EAlign::Near: layout.x = bounds.L; break;
    case EAlign::Center: layout.x = bounds.MW() - 0.5f * layout.advance; break;
    case EAlign::Far: layout.x = bounds.R - layout.advance; break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top: layout.baseline = bounds.T + layout.ascent; break;
    case EVAlign::Middle: layout.baseline = bounds.MH() + 0.5f * (layout.ascent - layout.descent); break;
    case EVAlign::Bottom: layout.baseline = bounds.B - layout.descent; break;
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
  std::vector<std::vector<Point>> contours;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  const float baseline = std::round(layout.baseline * s);
  for (size_t i = 0; i < layout.str.size(); ++i)
  {
    const Font::Glyph& glyph = layout.font->GetGlyph(static_cast<HDC>(mDC), layout.str[i]);
    const float originX = std::round((layout.x + layout.glyphX[i]) * s);
    for (const auto& outline : glyph.contours)
    {
      std::vector<Point> contour;
      contour.reserve(outline.size());
      for (const Point& p : outline)
      {
        const float px = originX + p.x * devicePerEm - cx, py = baseline - p.y * devicePerEm - cy;
        const Point q{cx + px * cosA - py * sinA, cy + px * sinA + py * cosA};
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        contour.push_back(q);
      }
      contours.push_back(std::move(contour));
    }
  }
  if (contours.empty())
    return;

  const PixelRect& clip = CurrentClip();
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
      const Point& a = contour[k];
      const Point& b = contour[(k + 1) % contour.size()];
      grid.Line(a.x - static_cast<float>(left), a.y - static_cast<float>(gy), b.x - static_cast<float>(left), b.y - static_cast<float>(gy));
    }

  const float alpha = static_cast<float>(Clip(text.mFGColor.A, 0, 255)) / 255.f * BlendWeight(pBlend);
  const float color[4] = {alpha, alpha * static_cast<float>(Clip(text.mFGColor.R, 0, 255)) / 255.f,
                          alpha * static_cast<float>(Clip(text.mFGColor.G, 0, 255)) / 255.f,
                          alpha * static_cast<float>(Clip(text.mFGColor.B, 0, 255)) / 255.f};
  grid.ForEachCovered([&](int x, int y, float coverage) {
    const int px = left + x;
    if (px >= gx && px < gr)
      Blend(px, gy + y, color, coverage);
  });
}

float IGraphicsGDIPlus::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  TextLayout layout;
  if (!Layout(text, str, bounds, layout))
    return 0.f;
  bounds = IRECT(layout.x, layout.baseline - layout.ascent, layout.x + layout.advance, layout.baseline + layout.descent);
  return layout.advance;
}

IColor IGraphicsGDIPlus::GetPixel(int x, int y) const
{
  if (mTargetPixels.empty() || x < 0 || y < 0 || x >= mTargetWidth || y >= mTargetHeight)
    return COLOR_TRANSPARENT;
  return UnpremultipliedColor(mTargetPixels[static_cast<size_t>(y) * static_cast<size_t>(mTargetWidth) + static_cast<size_t>(x)]);
}

bool IGraphicsGDIPlus::WritePNG(const char* path) const
{
  CLSID png;
  if (!mSession || mTargetPixels.empty() || !CStringHasContents(path) || !FindPngEncoder(png))
    return false;
  Gdiplus::Bitmap image(mTargetWidth, mTargetHeight, 4 * mTargetWidth, PixelFormat32bppPARGB,
                        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(mTargetPixels.data())));
  return image.Save(UTF8ToUTF16(path).c_str(), &png, nullptr) == Gdiplus::Ok;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
