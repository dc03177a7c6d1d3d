// The render that the Linux build and the Windows library must agree on: two parts (stereo input at 48 kHz with
// parameter changes between blocks, then mono input at 44.1 kHz), each through a fresh instance of the registered
// AAX effect, driven as a host drives it (initialisation, parameter updates, audio callbacks of varying length).
// The Linux reference program (RenderReference.cpp) generates the input, renders it and stores both in a reference
// file; the Windows test reads that input back, so that only the plug-in's own arithmetic can differ between the two
// builds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AAXSimHost.h"
#include "KELVO.h"

namespace scenario {

struct ParamChange
{
  int frame;         // applied before the first block that starts at or after this frame
  int paramIdx;      // the host names the parameter by this index + 1, in text
  double normalized; // as the host sends it
};

struct Part
{
  double sampleRate;
  std::vector<ParamChange> changes;
  std::vector<std::vector<float>> input; // one or two channels
};

using Channels = std::vector<std::vector<float>>;

/** Host block lengths, used in turn: short, odd, single-frame and longer-than-internal-block lengths. */
inline const std::vector<int>& BlockPattern()
{
  static const std::vector<int> pattern{256, 17, 1024, 1, 300, 64};
  return pattern;
}

/** The parts without their input. */
inline std::vector<Part> Parts()
{
  std::vector<Part> parts(2);
  parts[0].sampleRate = 48000.0;
  parts[0].changes = {{12000, kPitch, 0.85},    {12000, kDelay, 0.28},     {12000, kMix, 0.55},
                      {12000, kGenLowCut, 0.4}, {12000, kGenHiCut, 0.6},   {24000, kSpread, 0.0},
                      {24000, kSwapLR, 1.0},    {24000, kOutputTrim, 0.25}};
  parts[0].input.resize(2);
  parts[1].sampleRate = 44100.0;
  parts[1].changes = {{0, kDlyOnly, 1.0}, {0, kPitch, 0.2}, {5000, kSolo, 1.0}};
  parts[1].input.resize(1);
  return parts;
}

/** Renders one part through a fresh instance of the effect, in the component for its input (mono or stereo);
 *  returns the two outputs. */
inline Channels Render(const aaxsim::SimEffectDescriptor& effect, const Part& part)
{
  const int n = static_cast<int>(part.input[0].size());
  const int nInputs = static_cast<int>(part.input.size());
  Channels out(2, std::vector<float>(static_cast<size_t>(n), 0.f));
  aaxsim::SimInstance instance(effect, nInputs == 1 ? 0 : 1);
  if (instance.Initialize(static_cast<AAX_CSampleRate>(part.sampleRate)) != AAX_SUCCESS)
    return Channels();
  size_t nextChange = 0;
  size_t nextBlock = 0;
  for (int start = 0; start < n;)
  {
    while (nextChange < part.changes.size() && part.changes[nextChange].frame <= start)
    {
      const ParamChange& change = part.changes[nextChange++];
      instance.UpdateParameter(std::to_string(change.paramIdx + 1).c_str(), change.normalized);
    }
    const int frames = std::min(BlockPattern()[nextBlock++ % BlockPattern().size()], n - start);
    const float* in[2] = {};
    for (int c = 0; c < nInputs; ++c)
      in[c] = part.input[static_cast<size_t>(c)].data() + start;
    float* o[2] = {out[0].data() + start, out[1].data() + start};
    instance.Render(in, o, frames);
    start += frames;
  }
  return out;
}

// The reference file: "KLVOREF1", then per part: uint32 frames, uint32 input channels, the input channels and the
// two output channels as float32, all little-endian (both builds run on x86-64).
constexpr char kMagic[8] = {'K', 'L', 'V', 'O', 'R', 'E', 'F', '1'};

inline bool WriteReference(const std::string& path, const std::vector<Part>& parts,
                           const std::vector<Channels>& outputs)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = std::fwrite(kMagic, 1, sizeof(kMagic), f) == sizeof(kMagic);
  auto writeChannel = [&](const std::vector<float>& x) {
    ok = ok && std::fwrite(x.data(), sizeof(float), x.size(), f) == x.size();
  };
  for (size_t p = 0; p < parts.size(); ++p)
  {
    const uint32_t header[2] = {static_cast<uint32_t>(parts[p].input[0].size()),
                                static_cast<uint32_t>(parts[p].input.size())};
    ok = ok && std::fwrite(header, sizeof(uint32_t), 2, f) == 2;
    for (const auto& x : parts[p].input)
      writeChannel(x);
    for (const auto& y : outputs[p])
      writeChannel(y);
  }
  return std::fclose(f) == 0 && ok;
}

/** Reads the input into parts (as made by Parts()) and the reference outputs; false when the file does not fit. */
inline bool ReadReference(const std::string& path, std::vector<Part>& parts, std::vector<Channels>& outputs)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  char magic[sizeof(kMagic)] = {};
  bool ok = std::fread(magic, 1, sizeof(magic), f) == sizeof(magic) && std::equal(magic, magic + sizeof(magic), kMagic);
  auto readChannel = [&](std::vector<float>& x, uint32_t n) {
    x.assign(n, 0.f);
    ok = ok && std::fread(x.data(), sizeof(float), n, f) == n;
  };
  outputs.assign(parts.size(), Channels(2));
  for (size_t p = 0; ok && p < parts.size(); ++p)
  {
    uint32_t header[2] = {};
    ok = std::fread(header, sizeof(uint32_t), 2, f) == 2 && header[1] == parts[p].input.size() && header[0] > 0;
    for (auto& x : parts[p].input)
      readChannel(x, header[0]);
    for (auto& y : outputs[p])
      readChannel(y, header[0]);
  }
  ok = ok && std::fgetc(f) == EOF;
  std::fclose(f);
  return ok;
}

} // namespace scenario
