// The Windows back-end's fonts: TrueType data registered for this process (or a system family), its vertical metrics,
// and each character's outline read through GDI and cached. Included only by the back-end's own files.
#pragma once

#include <map>
#include <string>
#include <vector>

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// The system headers rename these to their ANSI variants, which would rename the surface's own methods.
#undef DrawText
#undef LoadBitmap

#include "IGraphicsGDIPlus.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

/** A point of an outline. */
struct OutlinePoint
{
  float x, y;
};

// One font: its outlines in em units, read through GDI from a font registered for this process (or a system
// family), cached per character.
class IGraphicsGDIPlus::Font
{
public:
  struct Glyph
  {
    std::vector<std::vector<OutlinePoint>> contours; // closed polygons, em units, y up
    float advance = 0.f;                             // em units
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
    if (collection.AddMemoryFont(mBytes.data(), dataSize) != Gdiplus::Ok ||
        collection.GetFamilies(1, &family, &found) != Gdiplus::Ok || found != 1)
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
    mHFont =
      CreateFontW(-mMetrics.unitsPerEm, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, mFamilyName.c_str());
    return mHFont != nullptr;
  }

  // TrueType outlines as GDI gives them: per contour a start point, then lines, quadratic B-splines (consecutive
  // off-curve points with implied on-curve midpoints) or cubic Beziers. Curves become short lines.
  static void ReadOutline(const std::vector<unsigned char>& buffer, Glyph& glyph);

  std::vector<unsigned char> mBytes; // the registered font reads from this memory while it lives
  HANDLE mSystemHandle = nullptr;
  HFONT mHFont = nullptr;
  std::wstring mFamilyName;
  FontMetrics mMetrics;
  std::map<wchar_t, Glyph> mGlyphs;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
