// Renders the cross-build scenario through this build's AAX plug-in, registered with the simulated host as the
// Windows library is under Wine, and stores input and output for the Windows test.
#include <cmath>
#include <cstdio>

#include "RenderScenario.h"
#include "TestSignals.h"

namespace {
/** Fills every part's input: tones, a chirp and noise from the tests' generator. */
void GenerateInput(std::vector<scenario::Part>& parts)
{
  const double pi = 3.14159265358979323846;
  const size_t frames[2] = {36000, 11025};
  for (size_t p = 0; p < parts.size(); ++p)
  {
    const double fs = parts[p].sampleRate;
    for (size_t c = 0; c < parts[p].input.size(); ++c)
    {
      std::vector<float>& x = parts[p].input[c];
      const auto noise = kelvo_test::Noise<double>(frames[p], static_cast<unsigned>(0x4B6C566Fu + 2 * p + c), 0.05);
      x.resize(frames[p]);
      for (size_t i = 0; i < x.size(); ++i)
      {
        const double t = static_cast<double>(i) / fs;
        const double tone = c == 0 ? 0.4 * std::sin(2.0 * pi * 440.0 * t) : 0.35 * std::sin(2.0 * pi * 660.0 * t + 0.5);
        const double chirp = 0.2 * std::sin(2.0 * pi * (100.0 + 4000.0 * t) * t);
        x[i] = static_cast<float>(tone + chirp + noise[i]);
      }
    }
  }
}
} // namespace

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
  GenerateInput(parts);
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
