// The Windows test program, run under Wine by the test command:
//   kelvo_win_tests [gtest options] --library=<KELVO.aaxplugin> --resources=<folder> --audio-reference=<file>
//                   [--editor-reference=<path prefix>] [--set=<parameter name>=<value>]...
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "WinTestPaths.h"

int main(int argc, char** argv)
{
  // InitGoogleTest removes the gtest options it recognises from argv and lowers argc, so the loop
  // below sees only this program's own options and rejects anything left as unknown.
  testing::InitGoogleTest(&argc, argv);
  wintest::Paths& paths = wintest::TestPaths();
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Returns the text after the option's prefix, or null when the argument does not start with
    // it: "--set=Mix=40" with "--set=" gives "Mix=40".
    auto value = [&arg](const char* option) -> const char* {
      const size_t n = std::strlen(option);
      return arg.compare(0, n, option) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* library = value("--library="))
      paths.library = library;
    else if (const char* resources = value("--resources="))
      paths.resources = resources;
    else if (const char* audioReference = value("--audio-reference="))
      paths.audioReference = audioReference;
    else if (const char* editorReference = value("--editor-reference="))
      paths.editorReference = editorReference;
    else if (const char* set = value("--set="))
    {
      const std::string setting = set;
      // Splits at the first '=', so "Mix=40" gives name "Mix" and value "40", and a value may
      // itself hold '='. Repeated --set options are all kept in order.
      const size_t eq = setting.find('=');
      if (eq == std::string::npos)
      {
        std::fprintf(stderr, "--set takes <parameter name>=<value>, not %s\n", set);
        return 2;
      }
      paths.editorState.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
    }
    else
    {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // Only the editor reference and --set are optional; exit code 2 marks a usage error.
  if (paths.library.empty() || paths.resources.empty() || paths.audioReference.empty())
  {
    std::fprintf(stderr,
                 "usage: %s [gtest options] --library=<file> --resources=<folder> --audio-reference=<file> "
                 "[--editor-reference=<prefix>] [--set=<name>=<value>]...\n",
                 argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
