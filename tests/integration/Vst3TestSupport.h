// Shared helpers of the integration tests: the built bundle, instances set up as a host sets them up,
// rendering of whole signals in host blocks, and small signal generators.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

namespace kelvo::test {

using host::ParameterChanges;
using host::Vst3Module;
using host::Vst3Plugin;

inline std::unique_ptr<Vst3Module> LoadBundle()
{
  std::string error;
  auto module = Vst3Module::Load(KELVO_VST3_BUNDLE, error);
  EXPECT_TRUE(module) << error;
  return module;
}

inline std::unique_ptr<Vst3Plugin> MakeInstance(Vst3Module& module)
{
  std::string error;
  auto plug = Vst3Plugin::Create(module, module.FindClass(kVstAudioEffectClass), error, "kelvo-tests");
  EXPECT_TRUE(plug) << error;
  return plug;
}

/** An instance with the given buses, set up and processing. */
inline std::unique_ptr<Vst3Plugin> MakeRunningInstance(Vst3Module& module, double sampleRate = 44100., int maxBlock = 512,
                                                       bool doublePrecision = false, int nInputs = 2)
{
  auto plug = MakeInstance(module);
  if (!plug)
    return plug;
  EXPECT_TRUE(plug->SetBusArrangement(nInputs, 2));
  EXPECT_TRUE(plug->Setup(sampleRate, maxBlock, doublePrecision));
  EXPECT_TRUE(plug->Start());
  return plug;
}

/** Plain value of a parameter as the controller reports it. */
inline double Plain(const Vst3Plugin& plug, Steinberg::Vst::ParamID id) { return plug.ToPlain(id, plug.GetNormalized(id)); }

/** Sets a parameter as a host does: on the controller, and with the next block to the processor. */
inline void SetPlain(Vst3Plugin& plug, ParameterChanges& next, Steinberg::Vst::ParamID id, double plain)
{
  const double n = plug.ToNormalized(id, plain);
  plug.SetNormalized(id, n);
  next.Add(id, 0, n);
}

/** Deterministic white noise in [-amp, amp). */
inline std::vector<float> Noise(size_t n, uint32_t seed, float amp = 0.5f)
{
  std::vector<float> out(n);
  for (auto& s : out)
  {
    seed = seed * 1664525u + 1013904223u;
    s = amp * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
  }
  return out;
}

/** Runs channels (equal lengths) through the plug-in in host blocks of blockSize; the first block carries
 *  changes. Returns the two output channels. */
template <typename T>
std::vector<std::vector<T>> Render(Vst3Plugin& plug, const std::vector<std::vector<float>>& input, int blockSize,
                                   ParameterChanges* firstChanges = nullptr)
{
  const size_t n = input.front().size();
  const int nIn = static_cast<int>(input.size());
  std::vector<std::vector<T>> in(input.size(), std::vector<T>(static_cast<size_t>(blockSize)));
  std::vector<std::vector<T>> block(2, std::vector<T>(static_cast<size_t>(blockSize)));
  std::vector<std::vector<T>> out(2, std::vector<T>(n));
  std::vector<T*> inPtrs, outPtrs;
  for (auto& c : in)
    inPtrs.push_back(c.data());
  for (auto& c : block)
    outPtrs.push_back(c.data());
  for (size_t pos = 0; pos < n; pos += static_cast<size_t>(blockSize))
  {
    const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), n - pos));
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < frames; ++i)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<T>(input[static_cast<size_t>(c)][pos + static_cast<size_t>(i)]);
    EXPECT_TRUE(plug.Process(inPtrs.data(), nIn, outPtrs.data(), 2, frames, pos == 0 ? firstChanges : nullptr));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(c)][pos + static_cast<size_t>(i)] = block[static_cast<size_t>(c)][static_cast<size_t>(i)];
  }
  return out;
}

} // namespace kelvo::test
