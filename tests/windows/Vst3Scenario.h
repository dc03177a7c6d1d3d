// What the Linux and the Windows VST3 builds must agree on, seen through the project's own host (host/): the
// module's records and an instance's parameters, units and programs as text, renders of the demo signal, and a
// saved state. The Linux reference program (Vst3Reference.cpp) writes them into a folder from the Linux bundle; the
// Windows test (KELVOVst3WinTest.cpp) makes the same from the Windows bundle under Wine and compares.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoSignal.h"
#include "HostObjects.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace vst3scenario {

using kelvo::host::ParameterChanges;
using kelvo::host::ToUtf8;
using kelvo::host::Vst3Module;
using kelvo::host::Vst3Plugin;
using Channels = std::vector<std::vector<float>>;

// Files of the reference folder.
constexpr const char* kDescriptionFile = "description.txt"; // a fresh instance
constexpr const char* kStateFile = "state.bin";             // the saved state below
constexpr const char* kStateDescriptionFile = "description-state.txt";

/** A setting made on a fresh instance, as a host's user makes it, before its state is saved. */
struct Setting
{
  const char* title; // "Preset" for the program change
  const char* text;  // the parameter's own display text
};
inline const std::vector<Setting>& StateSettings()
{
  static const std::vector<Setting> settings = {
    {"Preset", "MaleVox2"}, {"Pitch", "22.5"},       {"Delay", "27"},    {"Swap L<>R", "Swap LR"},
    {"LoCut", "LoCutOff"},  {"Output Trim", "-2.5"}, {"Gen HiCut", "9"}, {"Mix", "45"},
  };
  return settings;
}

/** One render: a fresh instance set up as given (from the saved state when fromState), the input in host blocks of
 *  the given lengths used in turn, the latency removed from the output as kelvo-render removes it. */
struct RenderSpec
{
  const char* name; // also the file name: render-<name>.f32
  double sampleRate;
  int nInputs;
  bool doublePrecision;
  bool fromState;
  std::vector<int> blocks;
};
inline const std::vector<RenderSpec>& Renders()
{
  static const std::vector<RenderSpec> renders = {
    {"demo", 48000., 1, false, false, {512}}, // kelvo-render's defaults
    {"state", 44100., 2, true, true, {256, 17, 1024, 1, 300, 64}},
  };
  return renders;
}

/** The demo signal of kelvo-render (6 s); a second channel is the same phrase a beat later, quieter. */
inline Channels DemoInput(const RenderSpec& spec)
{
  const std::vector<float> demo = kelvo::render::MakeDemoSignal(spec.sampleRate, 6.);
  Channels in(1, demo);
  if (spec.nInputs == 2)
  {
    const size_t beat = static_cast<size_t>(spec.sampleRate / 2.);
    std::vector<float> second(demo.size(), 0.f);
    for (size_t i = beat; i < demo.size(); ++i)
      second[i] = 0.7f * demo[i - beat];
    in.push_back(second);
  }
  return in;
}

inline std::string Format(double value)
{
  char text[40];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

/** A 16-byte identifier as the 32 hexadecimal digits hosts show and store. */
inline std::string UidString(const Steinberg::TUID uid)
{
  char text[33];
  Steinberg::FUID(uid).toString(text);
  return text;
}

template <size_t N>
std::string Field(const char (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

/** Everything a host reads of the module and of the instance, one fact per line, fields separated by " | ".
 *  withValues adds each parameter's current value (for an instance whose state was restored). */
inline std::vector<std::string> Describe(const Vst3Module& module, const Vst3Plugin& plug, bool withValues)
{
  std::vector<std::string> lines;
  auto line = [&lines](std::initializer_list<std::string> fields) {
    std::string text;
    for (const std::string& f : fields)
      text += (text.empty() ? "" : " | ") + f;
    lines.push_back(text);
  };
  const Steinberg::PFactoryInfo& f = module.FactoryInfo();
  line({"factory", Field(f.vendor), Field(f.url), Field(f.email), std::to_string(f.flags)});
  for (const auto& c : module.Classes())
  {
    line({"class", UidString(c.info.cid), std::to_string(c.info.cardinality), Field(c.info.category),
          Field(c.info.name), std::to_string(c.info.classFlags), Field(c.info.subCategories), Field(c.info.vendor),
          Field(c.info.version), Field(c.info.sdkVersion)});
    line({"class16", std::to_string(c.hasUnicode), UidString(c.infoW.cid), ToUtf8(c.infoW.name), ToUtf8(c.infoW.vendor),
          ToUtf8(c.infoW.version), ToUtf8(c.infoW.sdkVersion)});
  }
  for (const auto& p : plug.Params())
  {
    const Steinberg::Vst::ParamID id = p.info.id;
    line({"parameter", std::to_string(id), p.title, ToUtf8(p.info.shortTitle), p.units,
          std::to_string(p.info.stepCount), std::to_string(p.info.flags), Format(p.info.defaultNormalizedValue),
          std::to_string(p.info.unitId)});
    for (const double v : {0., 0.3, 0.5, 1.})
      line({"text", std::to_string(id), Format(v), plug.Display(id, v), Format(plug.ToPlain(id, v))});
    double normalized = -1.;
    const std::string text = plug.Display(id, 0.7);
    const bool parsed = plug.FromString(id, text, normalized);
    line({"parse", std::to_string(id), text, std::to_string(parsed), Format(normalized)});
    if (withValues)
      line({"value", std::to_string(id), Format(plug.GetNormalized(id)), plug.Display(id, plug.GetNormalized(id))});
  }
  if (Steinberg::Vst::IUnitInfo* units = plug.Units())
  {
    for (Steinberg::int32 u = 0; u < units->getUnitCount(); ++u)
    {
      Steinberg::Vst::UnitInfo info{};
      units->getUnitInfo(u, info);
      line({"unit", std::to_string(info.id), std::to_string(info.parentUnitId), ToUtf8(info.name),
            std::to_string(info.programListId)});
    }
  }
  for (const auto& list : plug.ProgramLists())
  {
    line({"programs", std::to_string(list.info.id), list.name, std::to_string(list.info.programCount)});
    for (size_t i = 0; i < list.programs.size(); ++i)
      line({"program", std::to_string(i), list.programs[i]});
  }
  return lines;
}

/** Applies StateSettings() to a fresh instance, through its edit controller as a host's user does. Returns false
 *  with a message when a setting does not apply. */
inline bool ApplySettings(Vst3Plugin& plug, std::string& error)
{
  for (const Setting& s : StateSettings())
  {
    const Vst3Plugin::Param* p = std::string(s.title) == "Preset"
                                   ? plug.FindFlagged(Steinberg::Vst::ParameterInfo::kIsProgramChange)
                                   : plug.FindParam(s.title);
    double normalized = 0.;
    if (!p || !plug.FromString(p->info.id, s.text, normalized) || !plug.SetNormalized(p->info.id, normalized))
    {
      error = std::string("cannot set ") + s.title + " to " + s.text;
      return false;
    }
  }
  return true;
}

/** Renders input through a fresh instance as spec says, restoring state (when given) after the set-up, as a host
 *  opening a project does; empty with a message on failure. */
inline Channels Render(Vst3Plugin& plug, const RenderSpec& spec, const Channels& input,
                       const std::vector<uint8_t>* state, std::string& error)
{
  const int maxBlock = *std::max_element(spec.blocks.begin(), spec.blocks.end());
  if (!plug.SetBusArrangement(spec.nInputs, 2) || !plug.Setup(spec.sampleRate, maxBlock, spec.doublePrecision))
  {
    error = std::string(spec.name) + ": the instance refused the set-up";
    return Channels();
  }
  if (state && !plug.SetState(*state))
  {
    error = std::string(spec.name) + ": the instance refused the state";
    return Channels();
  }
  if (!plug.Start())
  {
    error = std::string(spec.name) + ": the instance did not start";
    return Channels();
  }
  const size_t latency = plug.Latency();
  const size_t n = input[0].size();
  const size_t total = n + latency;
  Channels out(2, std::vector<float>(n, 0.f));
  std::vector<std::vector<double>> in64(static_cast<size_t>(spec.nInputs), std::vector<double>(total, 0.));
  for (size_t c = 0; c < input.size(); ++c)
    std::copy(input[c].begin(), input[c].end(), in64[c].begin());
  std::vector<std::vector<double>> block(2 + input.size(), std::vector<double>(static_cast<size_t>(maxBlock)));
  std::vector<std::vector<float>> block32(2 + input.size(), std::vector<float>(static_cast<size_t>(maxBlock)));
  size_t next = 0;
  for (size_t start = 0; start < total;)
  {
    const size_t frames = std::min(static_cast<size_t>(spec.blocks[next++ % spec.blocks.size()]), total - start);
    bool ok = false;
    if (spec.doublePrecision)
    {
      double* ins[2] = {};
      double* outs[2] = {block[0].data(), block[1].data()};
      for (size_t c = 0; c < input.size(); ++c)
      {
        ins[c] = block[2 + c].data();
        std::copy_n(in64[c].begin() + static_cast<long>(start), frames, ins[c]);
      }
      ok = plug.Process(ins, spec.nInputs, outs, 2, static_cast<int>(frames));
    }
    else
    {
      float* ins[2] = {};
      float* outs[2] = {block32[0].data(), block32[1].data()};
      for (size_t c = 0; c < input.size(); ++c)
      {
        ins[c] = block32[2 + c].data();
        for (size_t i = 0; i < frames; ++i)
          ins[c][i] = static_cast<float>(in64[c][start + i]);
      }
      ok = plug.Process(ins, spec.nInputs, outs, 2, static_cast<int>(frames));
    }
    if (!ok)
    {
      error = std::string(spec.name) + ": a block failed";
      return Channels();
    }
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < frames; ++i)
      {
        const size_t at = start + i;
        if (at >= latency)
          out[c][at - latency] = spec.doublePrecision ? static_cast<float>(block[c][i]) : block32[c][i];
      }
    start += frames;
  }
  plug.Stop();
  return out;
}

// Render files: "KLVOVST1", uint32 frames, uint32 input channels, then the input channels and the two output
// channels as float32, all little-endian (both builds run on x86-64).
constexpr char kRenderMagic[8] = {'K', 'L', 'V', 'O', 'V', 'S', 'T', '1'};

inline std::string RenderFile(const std::string& folder, const RenderSpec& spec)
{
  return folder + "/render-" + spec.name + ".f32";
}

inline bool WriteRender(const std::string& path, const Channels& input, const Channels& output)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const uint32_t header[2] = {static_cast<uint32_t>(input[0].size()), static_cast<uint32_t>(input.size())};
  bool ok = std::fwrite(kRenderMagic, 1, sizeof(kRenderMagic), f) == sizeof(kRenderMagic) &&
            std::fwrite(header, sizeof(uint32_t), 2, f) == 2;
  for (const Channels* channels : {&input, &output})
    for (const auto& x : *channels)
      ok = ok && std::fwrite(x.data(), sizeof(float), x.size(), f) == x.size();
  return std::fclose(f) == 0 && ok;
}

inline bool ReadRender(const std::string& path, Channels& input, Channels& output)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  char magic[sizeof(kRenderMagic)] = {};
  uint32_t header[2] = {};
  bool ok = std::fread(magic, 1, sizeof(magic), f) == sizeof(magic) &&
            std::equal(magic, magic + sizeof(magic), kRenderMagic) && std::fread(header, sizeof(uint32_t), 2, f) == 2 &&
            header[0] > 0 && (header[1] == 1 || header[1] == 2);
  if (ok)
  {
    input.assign(header[1], std::vector<float>(header[0]));
    output.assign(2, std::vector<float>(header[0]));
    for (Channels* channels : {&input, &output})
      for (auto& x : *channels)
        ok = ok && std::fread(x.data(), sizeof(float), x.size(), f) == x.size();
    ok = ok && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  return ok;
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  bytes.clear();
  int c = 0;
  while ((c = std::fgetc(f)) != EOF)
    bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return true;
}

inline bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = true;
  for (const std::string& l : lines)
    ok = ok && std::fprintf(f, "%s\n", l.c_str()) > 0;
  return std::fclose(f) == 0 && ok;
}

inline bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes))
    return false;
  lines.clear();
  std::string current;
  for (const uint8_t b : bytes)
  {
    if (b == '\n')
    {
      lines.push_back(current);
      current.clear();
    }
    else
      current += static_cast<char>(b);
  }
  return current.empty();
}

/** True when two description lines say the same: every field equal, numbers within relTolerance of each other
 *  (relative to the larger magnitude, or absolute below 1). */
inline bool SameFact(const std::string& a, const std::string& b, double relTolerance)
{
  auto split = [](const std::string& s) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = s.find(" | ", from)) != std::string::npos; from = at + 3)
      fields.push_back(s.substr(from, at - from));
    fields.push_back(s.substr(from));
    return fields;
  };
  auto number = [](const std::string& s, double& value) {
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
  };
  const auto fa = split(a), fb = split(b);
  if (fa.size() != fb.size())
    return false;
  for (size_t i = 0; i < fa.size(); ++i)
  {
    double x = 0., y = 0.;
    if (fa[i] == fb[i])
      continue;
    if (!number(fa[i], x) || !number(fb[i], y))
      return false;
    if (std::fabs(x - y) > relTolerance * std::max(1., std::max(std::fabs(x), std::fabs(y))))
      return false;
  }
  return true;
}

} // namespace vst3scenario
