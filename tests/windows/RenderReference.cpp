// Renders the cross-build scenario through the Linux build and stores input and output for the Windows test.
#include <cstdio>

#include "RenderScenario.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <reference file>\n", argv[0]);
    return 2;
  }
  InstanceHooks hooks;
  hooks.create = KelvoHookCreate;
  hooks.destroy = KelvoHookDestroy;
  hooks.setUp = KelvoHookSetUp;
  hooks.setParam = KelvoHookSetParam;
  hooks.latency = KelvoHookLatency;
  hooks.process = KelvoHookProcess;
  hooks.moduleHandle = KelvoHookModuleHandle;

  std::vector<scenario::Part> parts = scenario::Parts();
  scenario::GenerateInput(parts);
  std::vector<scenario::Channels> outputs;
  for (const auto& part : parts)
    outputs.push_back(scenario::Render(hooks, part));
  if (!scenario::WriteReference(argv[1], parts, outputs))
  {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
