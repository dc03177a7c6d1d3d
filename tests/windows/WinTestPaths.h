// The paths the Windows test program is given on its command line.
#pragma once

#include <string>

namespace wintest
{
struct Paths
{
  std::string library;   // KELVO.aaxplugin
  std::string resources; // the plug-in's resources folder (img/, fonts/)
  std::string reference; // the Linux build's render of the shared scenario
};

inline Paths& TestPaths()
{
  static Paths paths;
  return paths;
}
} // namespace wintest
