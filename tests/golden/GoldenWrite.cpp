// kelvo-golden: renders every factory preset at every rate through each format's build and writes the references
// that GoldenRenderTest compares with (`make golden`). The folder is the first argument, else the tree's
// tests/golden/references. Every run with the same compiler on the same platform writes the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GoldenRender.h"

using namespace kelvo_golden;

namespace {
std::string gFolder = KELVO_GOLDEN_DIR;

TEST(GoldenReferences, Write)
{
  for (const Format format : kFormats)
  {
    for (const int rate : kRates)
    {
      Reference reference;
      reference.compiler = Compiler();
      reference.platform = Platform();
      const Signals<float> input = TestSignal(rate);
      reference.inputHash = Hash(input);
      for (int preset = 0; preset < NumPresets(); ++preset)
      {
        Signals<float> output;
        std::string presetName, error;
        ASSERT_TRUE(RenderPreset(format, rate, preset, input, output, presetName, error)) << error;
        ASSERT_FALSE(::testing::Test::HasFailure()) << FormatName(format) << " at " << rate << " Hz, preset " << preset;
        Summary& summary = reference.presets[preset] = Summarise(output, rate);
        summary.presetName = presetName;
      }
      const std::string path = ReferencePath(gFolder, format, rate);
      ASSERT_TRUE(WriteReference(path, format, rate, reference)) << "cannot write " << path;
      std::printf("kelvo-golden: %s\n", path.c_str());
    }
  }
}
} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1)
    gFolder = argv[1];
  return RUN_ALL_TESTS();
}
