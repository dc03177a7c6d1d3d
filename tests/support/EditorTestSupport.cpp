/*
 * Helpers for editor tests. They make a temporary folder with mkdtemp and remove it recursively.
 * They draw PNG film strips with Cairo, one solid rectangle per frame. They encode frame numbers
 * as pixel colours and decode them again, and they compare colours channel by channel.
 */
#include "EditorTestSupport.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kelvo_test {

using iplug::igraphics::IColor;

TempDir::TempDir()
{
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer, taken
  // here from the string's data().
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  mPath = pattern;
}

TempDir::~TempDir()
{
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(mPath, ec);
}

void WriteFilmStrip(const std::string& path, int frameW, int frameH, int nFrames,
                    const std::function<IColor(int)>& color)
{
  cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameW, frameH * nFrames);
  cairo_t* cr = cairo_create(pSurface);
  // SOURCE writes each colour, alpha included, as it is instead of blending it over the surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (int f = 1; f <= nFrames; ++f)
  {
    const IColor c = color(f);
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    // Frames count from 1, so frame f covers rows (f - 1) * frameH up to f * frameH.
    cairo_rectangle(cr, 0, (f - 1) * frameH, frameW, frameH);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(pSurface, path.c_str());
  cairo_surface_destroy(pSurface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

void WriteSolidImage(const std::string& path, int w, int h, const IColor& color)
{
  WriteFilmStrip(path, w, h, 1, [&](int) { return color; });
}

// Example: frame 300 gives R = 44, G = 1, and FrameFromColor returns 44 + 256 * 1 = 300. Frames up
// to 65535 round-trip.
IColor FrameColor(int frame) { return IColor(255, frame % 256, frame / 256, 200); }

int FrameFromColor(const IColor& color) { return color.R + 256 * color.G; }

const char* SystemTestFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

bool ColorsNear(const IColor& a, const IColor& b, int tolerance)
{
  return std::abs(a.A - b.A) <= tolerance && std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance;
}

} // namespace kelvo_test
