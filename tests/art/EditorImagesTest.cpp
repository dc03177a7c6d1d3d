// The committed editor images: pixel sizes of both variants, the sizes in points the editor derives
// from them, and the frames of the film strips.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace {
struct ImageSpec
{
  const char* file;
  int frames;
  int frameW, frameH; // one frame, in points
  int px2W, px2H;     // the double-resolution image, in pixels
  bool knob;
};

const ImageSpec kImages[] = {
  {"Background", 1, 450, 310, 900, 620, false}, {"BypassBtn", 2, 29, 29, 59, 118, false},
  {"TrimKnob", 101, 66, 66, 132, 13332, true},  {"Knob", 100, 66, 66, 132, 13200, true},
  {"RevKnob", 100, 66, 66, 132, 13200, true},   {"SmallBtn", 2, 17, 17, 34, 68, false},
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

SurfacePtr Load(const ImageSpec& spec, int scale)
{
  std::string path = std::string(KELVO_RESOURCES_DIR) + "/img/" + spec.file + (scale == 2 ? "@2x" : "") + ".png";
  return SurfacePtr(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
}

// True when the image loaded and holds every frame the strip should have (so frames can be read).
bool HoldsAllFrames(cairo_surface_t* s, const ImageSpec& spec, int scale)
{
  return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) >= spec.frameW * scale &&
         cairo_image_surface_get_height(s) >= spec.frames * spec.frameH * scale;
}

// A view of one frame of a vertical strip: frame k (0-based) starts k frame heights (in points) down.
class Frame
{
public:
  Frame(cairo_surface_t* s, const ImageSpec& spec, int scale, int k)
  : mData(cairo_image_surface_get_data(s)), mStride(cairo_image_surface_get_stride(s)), mW(spec.frameW * scale),
    mH(spec.frameH * scale), mY0(k * spec.frameH * scale)
  {}

  int W() const { return mW; }
  int H() const { return mH; }

  // Premultiplied ARGB, native-endian 32-bit words.
  uint32_t At(int x, int y) const
  {
    uint32_t p;
    std::memcpy(&p, mData + static_cast<size_t>(mY0 + y) * static_cast<size_t>(mStride) + static_cast<size_t>(x) * 4,
                4);
    return p;
  }

  bool operator==(const Frame& o) const
  {
    for (int y = 0; y < mH; y++)
      for (int x = 0; x < mW; x++)
        if (At(x, y) != o.At(x, y))
          return false;
    return true;
  }

private:
  const unsigned char* mData;
  int mStride, mW, mH, mY0;
};

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

void PrintTo(const ImageSpec& spec, std::ostream* os) { *os << spec.file << ".png"; }

std::string CaseName(const ::testing::TestParamInfo<ImageSpec>& info) { return info.param.file; }

class EditorImage : public ::testing::TestWithParam<ImageSpec>
{};

TEST_P(EditorImage, BothVariantsGiveTheSameFrameSizeInPoints)
{
  const ImageSpec& spec = GetParam();
  for (int scale : {1, 2})
  {
    SCOPED_TRACE(scale);
    SurfacePtr s = Load(spec, scale);
    ASSERT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(s.get());
    const int h = cairo_image_surface_get_height(s.get());
    if (scale == 2)
    {
      EXPECT_EQ(w, spec.px2W);
      EXPECT_EQ(h, spec.px2H);
    }
    else
    {
      EXPECT_EQ(w, spec.frameW);
      EXPECT_EQ(h, spec.frameH * spec.frames);
    }
    // The editor measures a loaded image as its pixel size divided by its scale, truncated, and a
    // frame as that height divided by the frame count.
    EXPECT_EQ(w / scale, spec.frameW);
    EXPECT_EQ(h / scale / spec.frames, spec.frameH);
  }
}

TEST_P(EditorImage, FramesShowTheirStates)
{
  const ImageSpec& spec = GetParam();
  for (int scale : {1, 2})
  {
    SCOPED_TRACE(scale);
    SurfacePtr s = Load(spec, scale);
    ASSERT_TRUE(HoldsAllFrames(s.get(), spec, scale));
    if (spec.frames == 1)
    {
      // The background is the editor's backdrop: nothing may show through it.
      if (cairo_image_surface_get_format(s.get()) == CAIRO_FORMAT_RGB24)
        continue; // stored without alpha: opaque
      const Frame f(s.get(), spec, scale, 0);
      for (int y = 0; y < f.H(); y++)
        for (int x = 0; x < f.W(); x++)
          ASSERT_EQ(Channel(f.At(x, y), 24), 255) << "at " << x << ", " << y;
      continue;
    }
    // First and last state differ; a knob turns a little from every frame to the next.
    EXPECT_FALSE(Frame(s.get(), spec, scale, 0) == Frame(s.get(), spec, scale, spec.frames - 1));
    if (spec.knob)
    {
      for (int k = 1; k < spec.frames; k++)
      {
        EXPECT_FALSE(Frame(s.get(), spec, scale, k - 1) == Frame(s.get(), spec, scale, k))
          << "frames " << k << " and " << k + 1;
      }
    }
  }
}

TEST_P(EditorImage, DoubleResolutionShowsTheSamePicture)
{
  // Each 2x frame, averaged down over 2 x 2 pixels, matches the 1x frame closely: same drawing, same
  // frame order, no offset.
  const ImageSpec& spec = GetParam();
  SurfacePtr s1 = Load(spec, 1);
  SurfacePtr s2 = Load(spec, 2);
  ASSERT_TRUE(HoldsAllFrames(s1.get(), spec, 1));
  ASSERT_TRUE(HoldsAllFrames(s2.get(), spec, 2));
  ASSERT_EQ(cairo_image_surface_get_format(s1.get()), cairo_image_surface_get_format(s2.get()));
  for (int k : {0, spec.frames / 3, spec.frames - 1})
  {
    const Frame f1(s1.get(), spec, 1, k), f2(s2.get(), spec, 2, k);
    double sumDiff = 0.0;
    for (int y = 0; y < f1.H(); y++)
      for (int x = 0; x < f1.W(); x++)
        for (int shift : {0, 8, 16, 24})
        {
          const int avg = (Channel(f2.At(2 * x, 2 * y), shift) + Channel(f2.At(2 * x + 1, 2 * y), shift) +
                           Channel(f2.At(2 * x, 2 * y + 1), shift) + Channel(f2.At(2 * x + 1, 2 * y + 1), shift) + 2) /
                          4;
          sumDiff += std::abs(avg - Channel(f1.At(x, y), shift));
        }
    const double meanDiff = sumDiff / (4.0 * f1.W() * f1.H());
    // Antialiasing alone leaves well under one level on average; a frame five steps off on a knob
    // strip, or the other state of a switch, is several levels off.
    EXPECT_LT(meanDiff, 1.5) << "frame " << k + 1;
  }
}

class KnobStrip : public ::testing::TestWithParam<ImageSpec>
{};

TEST_P(KnobStrip, LeavesTheValueBandEmpty)
{
  // The editor writes the value in red across the lowest 18 points of a knob frame.
  const ImageSpec& spec = GetParam();
  for (int scale : {1, 2})
  {
    SCOPED_TRACE(scale);
    SurfacePtr s = Load(spec, scale);
    ASSERT_TRUE(HoldsAllFrames(s.get(), spec, scale));
    ASSERT_EQ(cairo_image_surface_get_format(s.get()), CAIRO_FORMAT_ARGB32);
    for (int k = 0; k < spec.frames; k++)
    {
      const Frame f(s.get(), spec, scale, k);
      for (int y = f.H() - 18 * scale; y < f.H(); y++)
        for (int x = 0; x < f.W(); x++)
          ASSERT_EQ(f.At(x, y), 0u) << "frame " << k + 1 << " at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllImages, EditorImage, ::testing::ValuesIn(kImages), CaseName);
INSTANTIATE_TEST_SUITE_P(Knobs, KnobStrip, ::testing::Values(kImages[2], kImages[3], kImages[4]), CaseName);

} // namespace
