/*
 * Reads what the Windows back-end needs from font data. It takes the vertical metrics from an
 * in-memory TrueType or OpenType file, and glyph outlines from a buffer of TTPOLYGONHEADER
 * records, flattened into polygons of points. Both parsers copy their fields out of unaligned
 * bytes and stop at the first record that would run past the data. On such a record
 * ReadFontMetrics reports failure, while ReadOutline keeps the contours it has completed.
 */
#include "GDIPlusFont.h"

#include <cstring>

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Reinterprets the bits as two's complement, so the bytes FF FE read as -2.
int16_t ReadS16(const unsigned char* p) { return static_cast<int16_t>(ReadU16(p)); }
uint32_t ReadU32(const unsigned char* p)
{
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// value is the signed integer part and fract counts 65536ths, so value -1 with fract 32768 gives
// -0.5.
float FixedToFloat(const FIXED& f) { return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.f; }
} // namespace

bool IGraphicsGDIPlus::ReadFontMetrics(const void* pData, int dataSize, FontMetrics& metrics)
{
  const auto* p = static_cast<const unsigned char*>(pData);
  // A negative size counts as empty and fails the 12-byte header check.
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
    // The test is written as length > size - offset rather than offset + length > size, so a huge
    // length cannot wrap round. With size 100 and offset 90, any length over 10 fails.
    if (offset > size || length > size - offset)
      return false;
    // A table too short for the fields read below is skipped as if it were absent. If a tag
    // appears twice, the later usable record wins.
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
  // A zero units-per-em fails, and that field is left already written.
  if (metrics.unitsPerEm <= 0)
    return false;
  metrics.ascender = ReadS16(hhea + 4);
  metrics.descender = ReadS16(hhea + 6);
  // Like FreeType: the typographic values when the font says to use them (fsSelection bit 7) or when the horizontal
  // header gives none.
  if (os2 && os2Length >= 72)
  {
    // Every OS/2 field read here lies within its first 72 bytes, which is why the length is
    // checked above.
    const bool useTypo = (ReadU16(os2 + 62) & 0x80) != 0;
    if (useTypo || (metrics.ascender == 0 && metrics.descender == 0))
    {
      metrics.ascender = ReadS16(os2 + 68);
      metrics.descender = ReadS16(os2 + 70);
    }
  }
  return true;
}

void IGraphicsGDIPlus::Font::ReadOutline(const std::vector<unsigned char>& buffer, Glyph& glyph)
{
  constexpr int kCurveSteps = 8; // lines per curve piece: finer than a pixel at the sizes the editor uses
  size_t pos = 0;
  // Each polygon is a header giving its total byte count cb and its start point, followed by curve
  // records up to pos + cb.
  while (pos + sizeof(TTPOLYGONHEADER) <= buffer.size())
  {
    TTPOLYGONHEADER header;
    std::memcpy(&header, &buffer[pos], sizeof(header));
    // A wrong type, a cb too small to hold its own header, or a cb running past the buffer ends
    // parsing; contours already added stay in glyph.
    if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof(header) || pos + header.cb > buffer.size())
      return;
    std::vector<OutlinePoint> contour;
    OutlinePoint current{FixedToFloat(header.pfxStart.x), FixedToFloat(header.pfxStart.y)};
    contour.push_back(current);
    size_t curvePos = pos + sizeof(header);
    const size_t end = pos + header.cb;
    while (curvePos + 2 * sizeof(WORD) <= end)
    {
      WORD type = 0, count = 0;
      std::memcpy(&type, &buffer[curvePos], sizeof(WORD));
      std::memcpy(&count, &buffer[curvePos + sizeof(WORD)], sizeof(WORD));
      const size_t pointsPos = curvePos + 2 * sizeof(WORD);
      // A curve record whose points run past its polygon drops that whole polygon, while earlier
      // polygons stay in glyph.
      if (pointsPos + count * sizeof(POINTFX) > end)
        return;
      std::vector<OutlinePoint> pts(count);
      for (WORD i = 0; i < count; ++i)
      {
        POINTFX p;
        std::memcpy(&p, &buffer[pointsPos + i * sizeof(POINTFX)], sizeof(POINTFX));
        pts[i] = OutlinePoint{FixedToFloat(p.x), FixedToFloat(p.y)};
      }
      if (type == TT_PRIM_LINE)
      {
        for (const OutlinePoint& p : pts)
          contour.push_back(p);
      }
      else if (type == TT_PRIM_QSPLINE)
      {
        // In quadratic pieces every point except the last is a control point, and the on-curve
        // point between two controls is their midpoint. For points c0, c1, e this draws current to
        // mid(c0,c1) via c0, then to e via c1.
        for (size_t i = 0; i + 1 < pts.size(); ++i)
        {
          const OutlinePoint control = pts[i];
          const OutlinePoint to = (i + 2 == pts.size())
                                    ? pts[i + 1]
                                    : OutlinePoint{0.5f * (pts[i].x + pts[i + 1].x), 0.5f * (pts[i].y + pts[i + 1].y)};
          // k starts at 1 because the piece's start point is already the last point of the
          // contour.
          for (int k = 1; k <= kCurveSteps; ++k)
          {
            const float t = static_cast<float>(k) / kCurveSteps, u = 1.f - t;
            contour.push_back(OutlinePoint{u * u * current.x + 2.f * u * t * control.x + t * t * to.x,
                                           u * u * current.y + 2.f * u * t * control.y + t * t * to.y});
          }
          current = to;
        }
      }
      else if (type == TT_PRIM_CSPLINE)
      {
        // Cubic pieces take the points in threes, and any leftover points fewer than three are
        // ignored.
        for (size_t i = 0; i + 2 < pts.size(); i += 3)
        {
          const OutlinePoint c1 = pts[i], c2 = pts[i + 1], to = pts[i + 2];
          for (int k = 1; k <= kCurveSteps; ++k)
          {
            const float t = static_cast<float>(k) / kCurveSteps, u = 1.f - t;
            contour.push_back(
              OutlinePoint{u * u * u * current.x + 3.f * u * u * t * c1.x + 3.f * u * t * t * c2.x + t * t * t * to.x,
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

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
