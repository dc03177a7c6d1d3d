// The Windows back-end's image filter: a frame of a premultiplied image resampled onto the device's pixel grid with
// the filter of Cairo's "good" quality, so that scaled images look as they do on the other platforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IGraphicsConstants.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

/** The length of the overlap of the ranges [a0, a1] and [b0, b1], 0 when they do not overlap. */
float Overlap(float a0, float a1, float b0, float b1);

/** Resamples the frame [x0, x1) x [y0, y1) of an image of premultiplied 0xAARRGGBB pixels (top row first, stride
 *  pixels per row) for the device pixels [xs, xe) x [ys, ye). The frame's first pixel lies at (originX, originY) on
 *  the device, and r source pixels make one device pixel. Only the frame's own pixels are sampled, its edge pixels
 *  repeated outwards. */
class BitmapResampler
{
public:
  BitmapResampler(const uint32_t* pixels, size_t stride, int x0, int y0, int x1, int y1, float originX, float originY,
                  float r, int xs, int xe, int ys, int ye);

  /** The filtered colour at device pixel (x, y) inside the range given at construction: premultiplied alpha, red,
   *  green and blue, 0 to 1. */
  void Sample(int x, int y, float (&color)[4]) const;

private:
  // The taps of one output pixel along one axis: source pixel indices (already clamped into the frame) and their
  // weights, summing to 1, at [first, first + count) of the shared arrays.
  struct Taps
  {
    int first = 0;
    int count = 0;
  };
  void MakeTaps(float centre, float r, int nSource, Taps& taps);

  const uint32_t* mPixels;
  size_t mStride;
  int mX0, mY0, mXs, mYs;
  std::vector<int> mIndices;
  std::vector<float> mWeights;
  std::vector<Taps> mColumns, mRows;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
