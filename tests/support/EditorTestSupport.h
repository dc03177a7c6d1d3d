// Helpers for editor tests: a scratch folder, PNG film strips drawn with Cairo, and a font that is always
// present on the build machines.
#pragma once

#include <functional>
#include <string>

#include "IGraphicsStructs.h"

namespace kelvo_test {

/** A fresh folder under the system's temporary folder, removed with everything in it at the end. */
class TempDir
{
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

/** Writes a PNG of nFrames frames stacked vertically, each frameW x frameH pixels filled with color(frame),
 *  frame counted from 1. */
void WriteFilmStrip(const std::string& path, int frameW, int frameH, int nFrames,
                    const std::function<iplug::igraphics::IColor(int)>& color);

/** Writes a single-colour PNG. */
void WriteSolidImage(const std::string& path, int w, int h, const iplug::igraphics::IColor& color);

/** A distinct opaque colour per frame: red carries frame % 256, green frame / 256, blue 200. */
iplug::igraphics::IColor FrameColor(int frame);
/** The frame a FrameColor pixel came from. */
int FrameFromColor(const iplug::igraphics::IColor& color);

/** A TrueType font file from the system (DejaVu Sans). */
const char* SystemTestFontPath();

/** Removes a file; missing files are fine. */
void RemoveFile(const std::string& path);

/** True when two colours differ by at most tolerance in every channel. */
bool ColorsNear(const iplug::igraphics::IColor& a, const iplug::igraphics::IColor& b, int tolerance);

} // namespace kelvo_test
