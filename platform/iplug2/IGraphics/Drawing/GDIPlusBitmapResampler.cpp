/*
 * Resamples a frame of a premultiplied image with a separable filter. The constructor works out,
 * once per device column and once per device row, which source pixels contribute and with what
 * weight. It stores them all in two shared arrays of indices and weights. Sample then sums the
 * product of a row tap and a column tap over every pair, so it allocates nothing.
 */
#include "GDIPlusBitmapResampler.h"

#include <algorithm>
#include <cmath>

#include "IPlugUtilities.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

float Overlap(float a0, float a1, float b0, float b1) { return std::max(0.f, std::min(a1, b1) - std::max(a0, b0)); }

BitmapResampler::BitmapResampler(const uint32_t* pixels, size_t stride, int x0, int y0, int x1, int y1, float originX,
                                 float originY, float r, int xs, int xe, int ys, int ye)
: mPixels(pixels), mStride(stride), mX0(x0), mY0(y0), mXs(xs), mYs(ys), mColumns(static_cast<size_t>(xe - xs)),
  mRows(static_cast<size_t>(ye - ys))
{
  for (int x = xs; x < xe; ++x)
    MakeTaps((static_cast<float>(x) + 0.5f - originX) * r, r, x1 - x0, mColumns[static_cast<size_t>(x - xs)]);
  for (int y = ys; y < ye; ++y)
    MakeTaps((static_cast<float>(y) + 0.5f - originY) * r, r, y1 - y0, mRows[static_cast<size_t>(y - ys)]);
}

// The filter of Cairo's "good" quality: a box as wide as the scale (source pixels per output pixel) seen through a
// box one source pixel wide, i.e. the weight of a source pixel at distance t from the sample is
// max(0, min(1, (r + 1) / 2 - |t|)). From three-quarter size up the width is 1, which is bilinear.
void BitmapResampler::MakeTaps(float centre, float r, int nSource, Taps& taps)
{
  // Widths under 4/3 use 1, and the cap of 16 limits how many taps each axis can have.
  const float width = r >= 4.f / 3.f ? std::min(r, 16.f) : 1.f;
  const float half = 0.5f * (width + 1.f);
  const int first = static_cast<int>(std::floor(centre - half));
  const int last = static_cast<int>(std::ceil(centre + half));
  taps.first = static_cast<int>(mWeights.size());
  float sum = 0.f;
  for (int i = first; i <= last; ++i)
  {
    const float t = std::fabs(static_cast<float>(i) + 0.5f - centre);
    // Worked case, r 2 and centre 1.0: half is 1.5, so pixels 0 and 1 (t 0.5) weigh 1 each, and
    // pixels -1 and 2 (t 1.5) weigh 0. After normalising, each of the two gets 0.5.
    const float w = std::max(0.f, std::min(1.f, half - t));
    if (w <= 0.f)
      continue;
    mIndices.push_back(Clip(i, 0, nSource - 1));
    mWeights.push_back(w);
    sum += w;
  }
  taps.count = static_cast<int>(mWeights.size()) - taps.first;
  for (int k = taps.first; k < taps.first + taps.count; ++k)
    mWeights[static_cast<size_t>(k)] /= sum;
}

void BitmapResampler::Sample(int x, int y, float (&color)[4]) const
{
  const Taps& row = mRows[static_cast<size_t>(y - mYs)];
  const Taps& column = mColumns[static_cast<size_t>(x - mXs)];
  float sum[4] = {0.f, 0.f, 0.f, 0.f};
  for (int j = row.first; j < row.first + row.count; ++j)
  {
    // Tap indices are relative to the frame, so adding mY0 and mX0 moves them into the whole
    // image.
    const uint32_t* line =
      mPixels + static_cast<size_t>(mY0 + mIndices[static_cast<size_t>(j)]) * mStride + static_cast<size_t>(mX0);
    const float wy = mWeights[static_cast<size_t>(j)];
    for (int i = column.first; i < column.first + column.count; ++i)
    {
      const uint32_t p = line[mIndices[static_cast<size_t>(i)]];
      const float w = wy * mWeights[static_cast<size_t>(i)];
      sum[0] += w * static_cast<float>(p >> 24);
      sum[1] += w * static_cast<float>((p >> 16) & 0xFF);
      sum[2] += w * static_cast<float>((p >> 8) & 0xFF);
      sum[3] += w * static_cast<float>(p & 0xFF);
    }
  }
  for (int k = 0; k < 4; ++k)
    color[k] = sum[k] / 255.f;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
