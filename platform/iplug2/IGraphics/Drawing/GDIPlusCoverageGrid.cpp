#include "GDIPlusCoverageGrid.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

void CoverageGrid::Line(float x0, float y0, float x1, float y1)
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

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
