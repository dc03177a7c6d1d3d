// The Windows back-end's rasteriser: the exact area that closed outlines cover in each pixel of a grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "IGraphicsConstants.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

// Accumulates the signed area that closed outlines cover in each pixel of a grid (exact-area antialiasing): each line
// adds, per row it crosses, the area to its right into the cells it passes; summing a row from the left then gives
// each pixel's coverage.
class CoverageGrid
{
public:
  CoverageGrid(int w, int h) : mW(w), mH(h), mCells(static_cast<size_t>(w + 2) * static_cast<size_t>(h), 0.f) {}

  /** Adds the line from (x0, y0) to (x1, y1), in cells; its direction gives the sign of the area it adds. */
  void Line(float x0, float y0, float x1, float y1);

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

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
