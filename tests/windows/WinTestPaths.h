// What the Windows test program is given on its command line.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace wintest {
struct Paths
{
  std::string library;         // KELVO.aaxplugin
  std::string resources;       // the plug-in's resources folder (img/, fonts/)
  std::string audioReference;  // the Linux build's render of the shared scenario
  std::string editorReference; // the Linux build's editor renders: <this>-screen1.png, <this>-screen2.png
  std::vector<std::pair<std::string, std::string>> editorState; // parameter name and value, for the editor renders
};

inline Paths& TestPaths()
{
  static Paths paths;
  return paths;
}

/** The path with the separators Windows documents for its loader ("Z:/x/y" -> "Z:\\x\\y"). */
inline std::string WindowsPath(std::string path)
{
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
} // namespace wintest
