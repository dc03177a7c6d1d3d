// Renders the cross-build scenario through this build's AAX plug-in, registered with the simulated host as the
// Windows library is under Wine, and stores input and output for the Windows test.
#include <cstdio>

#include "RenderScenario.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <reference file>\n", argv[0]);
    return 2;
  }
  aaxsim::SimHost host;
  if (host.Register() != AAX_SUCCESS || !host.Effect("com.Corvane.aax.KELVO"))
  {
    std::fprintf(stderr, "the effect did not register:\n%s\n", host.Log().Dump().c_str());
    return 1;
  }
  std::vector<scenario::Part> parts = scenario::Parts();
  scenario::GenerateInput(parts);
  std::vector<scenario::Channels> outputs;
  for (const auto& part : parts)
  {
    outputs.push_back(scenario::Render(*host.Effect("com.Corvane.aax.KELVO"), part));
    if (outputs.back().empty())
    {
      std::fprintf(stderr, "an instance did not initialise\n");
      return 1;
    }
  }
  if (!scenario::WriteReference(argv[1], parts, outputs))
  {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
