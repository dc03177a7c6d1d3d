// kelvo-editor-shot: opens the plug-in's editor off-screen, with chosen parameter values, and writes what it
// shows as a PNG at any drawing scale and screen scale.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "IGraphicsOffscreen.h"
#include "KELVO.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {
// Prints the usage text, then each parameter with its display texts or its range and unit, then
// each factory preset; all of this is read from the plug-in, so it must already be constructed.
void PrintHelp(KELVO& plug)
{
  std::printf("usage: kelvo-editor-shot [options] OUT.png\n"
              "  --scale S            drawing scale, %.2f to %.2f (default 1)\n"
              "  --screen-scale N     the display's scale: 1 ordinary, 2 high density (default 1)\n"
              "  --resources DIR      folder with the editor's images and font (default: %s)\n"
              "  --preset NAME        start from a factory preset\n"
              "  --set NAME=VALUE     a parameter by name; VALUE in its unit or one of its display texts\n"
              "  --help\n"
              "parameters:\n",
              0.67, 1.5, KELVO_EDITOR_RESOURCES_DIR);
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const IParam* p = plug.GetParam(i);
    std::printf("  %-12s ", p->GetName());
    if (p->NDisplayTexts())
    {
      for (int t = 0; t < p->NDisplayTexts(); ++t)
        std::printf("%s%s", t ? " | " : "", p->GetDisplayTextAtIdx(t));
    }
    else
      std::printf("%g to %g %s", p->GetMin(), p->GetMax(), p->GetLabel());
    std::printf(" (default %g)\n", p->GetDefault());
  }
  std::printf("presets:\n");
  for (int i = 0; i < plug.NPresets(); ++i)
    std::printf("  %s\n", plug.GetPresetName(i));
}

int Fail(const std::string& message)
{
  std::fprintf(stderr, "kelvo-editor-shot: %s\n", message.c_str());
  return 1;
}

// Succeeds only when strtod consumed the whole string: "1.5" passes, while "1.5x" (end stops at
// 'x') and "" (end equals str) fail.
bool ParseNumber(const char* str, double& value)
{
  char* end = nullptr;
  value = std::strtod(str, &end);
  return end != str && *end == '\0';
}
} // namespace

int main(int argc, char** argv)
{
  // The plug-in is created before parsing because --help lists its parameters and presets.
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(MakePlug(InstanceInfo())));

  double scale = 1.0;
  double screenScale = 1.0;
  std::string resources = KELVO_EDITOR_RESOURCES_DIR;
  std::string preset;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string out;

  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Takes the following argument as this option's value by advancing i; if there is none, the
    // process exits with status 1.
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc)
      {
        std::exit(Fail(std::string(what) + " needs a value"));
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h")
    {
      PrintHelp(*plug);
      return 0;
    }
    else if (arg == "--scale")
    {
      // Only zero and negative scales are rejected here; any other limit is applied by the
      // editor's Resize and reported after it.
      if (!ParseNumber(next("--scale"), scale) || scale <= 0.0)
        return Fail("--scale takes a positive number");
    }
    else if (arg == "--screen-scale")
    {
      if (!ParseNumber(next("--screen-scale"), screenScale) || screenScale <= 0.0)
        return Fail("--screen-scale takes a positive number");
    }
    else if (arg == "--resources")
      resources = next("--resources");
    else if (arg == "--preset")
      preset = next("--preset");
    else if (arg == "--set")
    {
      const std::string setting = next("--set");
      // Splits at the first '=', so "Mix=a=b" gives the name "Mix" and the value "a=b".
      const size_t eq = setting.find('=');
      if (eq == std::string::npos)
        return Fail("--set takes NAME=VALUE, not '" + setting + "'");
      settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
    }
    else if (!arg.empty() && arg[0] == '-')
      return Fail("unknown option " + arg + " (see --help)");
    else if (out.empty())
      out = arg;
    else
      return Fail("more than one output file");
  }
  if (out.empty())
    return Fail("no output file (see --help)");

  // The preset is applied before any --set, so single settings override it, in the order given.
  if (!preset.empty() && !plug->RestorePreset(preset.c_str()))
    return Fail("no preset named '" + preset + "'");

  for (const auto& [name, text] : settings)
  {
    int paramIdx = -1;
    // Names are matched without regard to case; the loop does not stop at a match, so if two
    // parameters share a name, the later one is used.
    for (int i = 0; i < plug->NParams(); ++i)
    {
      if (strcasecmp(plug->GetParam(i)->GetName(), name.c_str()) == 0)
        paramIdx = i;
    }
    if (paramIdx < 0)
      return Fail("no parameter named '" + name + "'");
    IParam* pParam = plug->GetParam(paramIdx);
    double value = 0.0;
    // Display texts are tried first, so a word such as one of a switch's states maps through the
    // parameter; only if that fails is the text read as a number in the parameter's unit.
    if (!pParam->MapDisplayText(text.c_str(), &value) && !ParseNumber(text.c_str(), value))
      return Fail("'" + text + "' is not a value of " + name);
    pParam->Set(value);
  }
  plug->OnParamReset(kHost);

  // The resource folder is set before OpenWindow so that the editor loads its images and font from
  // it.
  SetBundleResourcesPath(BUNDLE_ID_VST3, resources.c_str());
  plug->OpenWindow(nullptr);
  auto* pGraphics = static_cast<IGraphicsOffscreen*>(plug->GetUI());
  if (!pGraphics)
    return Fail("the editor did not open");
  pGraphics->SetPlatformScreenScale(static_cast<float>(screenScale));
  // Keeps the width and height in points and changes only the draw scale; the editor may limit it,
  // and the check below only warns when it does.
  pGraphics->Resize(pGraphics->Width(), pGraphics->Height(), static_cast<float>(scale));
  if (pGraphics->GetDrawScale() != static_cast<float>(scale))
    std::fprintf(stderr, "kelvo-editor-shot: scale limited to %.2f\n", pGraphics->GetDrawScale());
  // Draws all controls once, so the PNG holds the whole editor.
  pGraphics->RenderAll();
  if (!pGraphics->WritePNG(out.c_str()))
    return Fail("cannot write " + out);
  std::printf("%s: %d x %d pixels (scale %.2f, screen scale %.2f)\n", out.c_str(), pGraphics->PixelWidth(),
              pGraphics->PixelHeight(), pGraphics->GetDrawScale(), pGraphics->GetScreenScale());
  plug->CloseWindow();
  return 0;
}
