// Writes the Linux VST3 build's side of the comparison with the Windows bundle into a folder, through the project's
// own host: the description of a fresh instance, a state saved after a user's settings, the description of an
// instance restored from it, and the renders of the demo signal (Vst3Scenario.h).
#include <cstdio>
#include <string>

#include "Vst3Scenario.h"

using namespace vst3scenario;

namespace {
int Fail(const std::string& message)
{
  std::fprintf(stderr, "kelvo_win_vst3_reference: %s\n", message.c_str());
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: %s <KELVO.vst3> <reference folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[2];
  std::string error;
  auto module = Vst3Module::Load(argv[1], error);
  if (!module)
    return Fail(error);
  auto makeInstance = [&]() { return Vst3Plugin::Create(*module, module->FindClass(kVstAudioEffectClass), error); };

  auto fresh = makeInstance();
  if (!fresh)
    return Fail(error);
  if (!WriteLines(folder + "/" + kDescriptionFile, Describe(*module, *fresh, false)))
    return Fail("cannot write the description");
  if (!ApplySettings(*fresh, error))
    return Fail(error);
  bool saved = false;
  const std::vector<uint8_t> state = fresh->GetState(&saved);
  if (!saved || !WriteBytes(folder + "/" + kStateFile, state))
    return Fail("cannot save the state");

  for (const RenderSpec& spec : Renders())
  {
    auto plug = makeInstance();
    if (!plug)
      return Fail(error);
    const Channels input = DemoInput(spec);
    const Channels output = Render(*plug, spec, input, spec.fromState ? &state : nullptr, error);
    if (output.empty())
      return Fail(error);
    if (!WriteRender(RenderFile(folder, spec), input, output))
      return Fail("cannot write " + RenderFile(folder, spec));
    if (spec.fromState)
    {
      if (plug->GetState() != state)
        return Fail("the restored instance saves another state than it was given");
      if (!WriteLines(folder + "/" + kStateDescriptionFile, Describe(*module, *plug, true)))
        return Fail("cannot write the description of the restored instance");
    }
  }
  return 0;
}
