// kelvo-render: renders an audio file, or a built-in demo signal, through the KELVO VST3 plug-in, loading
// the bundle exactly as a host does.
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DemoSignal.h"
#include "HostObjects.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

using namespace kelvo::host;
namespace Vst = Steinberg::Vst;

namespace {

// The upper bound of --block-size, 65536 frames, also passed to the plug-in as the maximum block
// size.
constexpr int kMaxBlockSize = 1 << 16;
constexpr double kDemoSampleRate = 48000.;
constexpr double kDemoSeconds = 6.;

// Holds the defaults until ParseArgs overrides them; a repeated option keeps its last value.
struct Settings
{
  std::string plugin = KELVO_DEFAULT_BUNDLE;
  std::string preset;
  int blockSize = 512;
  int precision = 32;
  double demoSampleRate = kDemoSampleRate;
  double demoSeconds = kDemoSeconds;
  std::string stateIn;
  std::string stateOut;
  bool compensateLatency = true;
  bool list = false;
  bool quiet = false;
  bool help = false;
  std::vector<std::string> paramArgs; // NAME=VALUE
  // One entry means an output only, which renders the demo; two mean input, then output.
  std::vector<std::string> files;     // [input] output
};

/** An error the user can act on: printed on stderr, exit code 1 (2 for bad usage). */
struct Failure
{
  std::string message;
  int exitCode = 1;
};

// Accepts only a whole base-10 number within int32: "12x", "" and "99999999999" fail, while
// leading whitespace is skipped by strtol. errno is cleared first because strtol sets it only on
// overflow.
bool ParseInt(const char* text, int& value)
{
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

// Rejects trailing text, overflow such as "1e999", and "inf" or "nan", which strtod would
// otherwise parse.
bool ParseDouble(const char* text, double& value)
{
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && !*end && errno != ERANGE && std::isfinite(value);
}

// apply stores the value into Settings and returns false when it is invalid; ParseArgs turns that
// into a usage error with exit code 2.
struct Option
{
  const char* name;
  const char* arg; // null for a flag
  const char* help;
  std::function<bool(Settings&, const char*)> apply;
};

const std::vector<Option>& Options()
{
  // Built once on first use, so the parser and the help text read the same table.
  static const std::vector<Option> options = {
    {"--plugin", "PATH", "the VST3 bundle to load (default: the KELVO.vst3 built with this tool)",
     [](Settings& s, const char* v) {
       s.plugin = v;
       return *v != '\0';
     }},
    {"--preset", "NAME|INDEX", "recall a factory preset before the parameter values are applied",
     [](Settings& s, const char* v) {
       s.preset = v;
       return *v != '\0';
     }},
    {"--block-size", "N", "host block size in samples, 1 to 65536 (default 512)",
     [](Settings& s, const char* v) {
       // blockSize is written even when out of range, but the false result ends the run before it
       // is used.
       return ParseInt(v, s.blockSize) && s.blockSize >= 1 && s.blockSize <= kMaxBlockSize;
     }},
    {"--precision", "32|64", "host sample format: 32- or 64-bit floating point (default 32)",
     [](Settings& s, const char* v) { return ParseInt(v, s.precision) && (s.precision == 32 || s.precision == 64); }},
    {"--sample-rate", "HZ", "sample rate of the demo signal (default 48000; a file keeps its own)",
     [](Settings& s, const char* v) {
       return ParseDouble(v, s.demoSampleRate) && s.demoSampleRate >= 8000. && s.demoSampleRate <= 384000.;
     }},
    {"--demo-seconds", "S", "length of the demo signal in seconds, up to 600 (default 6)",
     [](Settings& s, const char* v) {
       return ParseDouble(v, s.demoSeconds) && s.demoSeconds > 0. && s.demoSeconds <= 600.;
     }},
    {"--state-in", "FILE", "restore a saved plug-in state first",
     [](Settings& s, const char* v) {
       s.stateIn = v;
       return *v != '\0';
     }},
    {"--state-out", "FILE", "save the plug-in state after rendering",
     [](Settings& s, const char* v) {
       s.stateOut = v;
       return *v != '\0';
     }},
    {"--no-latency-compensation", nullptr, "keep the plug-in's latency in the output instead of removing it",
     [](Settings& s, const char*) {
       s.compensateLatency = false;
       return true;
     }},
    {"--list", nullptr, "print the parameters and presets and exit",
     [](Settings& s, const char*) {
       s.list = true;
       return true;
     }},
    {"--quiet", nullptr, "print nothing but errors",
     [](Settings& s, const char*) {
       s.quiet = true;
       return true;
     }},
    {"--help", nullptr, "show this help",
     [](Settings& s, const char*) {
       s.help = true;
       return true;
     }},
  };
  return options;
}

void PrintHelp()
{
  std::printf("Usage: kelvo-render [OPTIONS] [NAME=VALUE ...] [INPUT] OUTPUT\n\n"
              "Renders INPUT (WAV, FLAC, AIFF, ...) through the KELVO VST3 plug-in into OUTPUT at the input's\n"
              "sample rate. Without INPUT a built-in demo signal is rendered. NAME=VALUE sets a parameter in its\n"
              "own unit or by its display text, e.g. Mix=40 Pitch=20 Spread=Equal (see --list).\n"
              "OUTPUT is a .wav, .flac or .aiff file; the output is always stereo.\n\nOptions:\n");
  for (const auto& o : Options())
  {
    std::string left = std::string(o.name) + (o.arg ? std::string(" ") + o.arg : "");
    std::printf("  %-28s %s\n", left.c_str(), o.help);
  }
}

// An option takes its value inline ("--block-size=256") or from the next argument ("--block-size
// 256"). A lone "-" is not an option, and any other argument is either a parameter setting or a
// file.
Settings ParseArgs(int argc, char** argv)
{
  Settings s;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-')
    {
      const Option* option = nullptr;
      std::string value;
      bool hasInlineValue = false;
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      if (eq != std::string::npos)
      {
        value = arg.substr(eq + 1);
        hasInlineValue = true;
      }
      for (const auto& o : Options())
      {
        if (name == o.name)
          option = &o;
      }
      if (!option)
        throw Failure{"unknown option " + arg + " (see --help)", 2};
      // Taking the next argument advances i, so that value is not parsed again as a file or
      // setting.
      if (option->arg && !hasInlineValue)
      {
        if (i + 1 >= argc)
          throw Failure{std::string(option->name) + " needs a value " + option->arg, 2};
        value = argv[++i];
      }
      // A flag given "=value" is a usage error rather than being ignored.
      if (!option->arg && hasInlineValue)
        throw Failure{std::string(option->name) + " takes no value", 2};
      if (!option->apply(s, value.c_str()))
        throw Failure{"invalid value '" + value + "' for " + option->name + " (" + option->help + ")", 2};
      continue;
    }
    // NAME=VALUE: a parameter setting (names contain no path separators or dots, file names usually do).
    const size_t eq = arg.find('=');
    // Only a '/' or '.' before the '=' makes the argument a file: "Mix=0.5" is a setting because
    // its dot comes after the '=', "a.b=c" is a file, and "=x", with nothing before the '=', is a
    // file too.
    if (eq != std::string::npos && eq > 0 && arg.find_first_of("/.") > eq)
      s.paramArgs.push_back(arg);
    else
      s.files.push_back(arg);
  }
  return s;
}

std::string Lower(std::string s)
{
  for (auto& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/** Applies NAME=VALUE to the controller and returns the parameter's id and normalised value. */
std::pair<Vst::ParamID, double> ResolveParam(const Vst3Plugin& plug, const std::string& setting)
{
  // Every entry in paramArgs contains an '=' with text before it, so both substrings are well
  // defined.
  const size_t eq = setting.find('=');
  const std::string name = setting.substr(0, eq);
  const std::string text = setting.substr(eq + 1);
  // For an unknown name, the error lists every title that FindParam can match.
  const Vst3Plugin::Param* p = plug.FindParam(name);
  if (!p)
  {
    std::string names;
    for (const auto& q : plug.Params())
    {
      if (!(q.info.flags & (Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange)))
        names += (names.empty() ? "" : ", ") + q.title;
    }
    throw Failure{"unknown parameter '" + name + "' (parameters: " + names + ")"};
  }
  const Vst::ParamID id = p->info.id;

  // A list parameter accepts its display text first, then a step index: with stepCount 2, "1"
  // gives normalised 0.5. Anything else fails with every choice's display text.
  if (p->info.flags & Vst::ParameterInfo::kIsList)
  {
    double normalized = 0.;
    if (plug.FromString(id, text, normalized))
      return {id, normalized};
    int index = 0;
    // The stepCount > 0 test keeps the division below from dividing by zero.
    if (ParseInt(text.c_str(), index) && index >= 0 && index <= p->info.stepCount && p->info.stepCount > 0)
      return {id, static_cast<double>(index) / p->info.stepCount};
    std::string choices;
    for (int i = 0; i <= p->info.stepCount; ++i)
      choices +=
        (i ? ", " : "") + plug.Display(id, p->info.stepCount ? static_cast<double>(i) / p->info.stepCount : 0.);
    throw Failure{p->title + ": '" + text + "' is not one of " + choices};
  }

  double plain = 0.;
  std::string number = text;
  // A trailing unit, matched case-insensitively, is removed: with units "%", "40%" becomes "40"
  // and "40 %" becomes "40 ", whose space is trimmed below. Text no longer than the unit is left
  // unchanged.
  if (!p->units.empty() && number.size() > p->units.size() &&
      Lower(number.substr(number.size() - p->units.size())) == Lower(p->units))
    number = number.substr(0, number.size() - p->units.size()); // "40%" or "12kHz"
  while (!number.empty() && number.back() == ' ')
    number.pop_back();
  if (!ParseDouble(number.c_str(), plain))
    throw Failure{p->title + ": '" + text + "' is not a number"};
  // The plain range comes from mapping normalised 0 and 1; min and max also cover a parameter
  // whose plain value falls as the normalised value rises.
  const double lo = plug.ToPlain(id, 0.), hi = plug.ToPlain(id, 1.);
  if (plain < std::min(lo, hi) || plain > std::max(lo, hi))
  {
    char range[128];
    std::snprintf(range, sizeof(range), "%g to %g %s", std::min(lo, hi), std::max(lo, hi), p->units.c_str());
    throw Failure{p->title + ": " + text + " is outside its range " + range};
  }
  return {id, plug.ToNormalized(id, plain)};
}

// Searches only the first program list, and presets are refused unless a program-change parameter
// exists to select one. An in-range index is tried before names, so a preset named "2" is reached
// as index 2.
int ResolvePreset(const Vst3Plugin& plug, const std::string& preset)
{
  const auto lists = plug.ProgramLists();
  if (lists.empty() || !plug.FindFlagged(Vst::ParameterInfo::kIsProgramChange))
    throw Failure{"the plug-in offers no presets"};
  const auto& programs = lists.front().programs;
  int index = 0;
  if (ParseInt(preset.c_str(), index) && index >= 0 && index < static_cast<int>(programs.size()))
    return index;
  for (size_t i = 0; i < programs.size(); ++i)
  {
    if (Lower(programs[i]) == Lower(preset))
      return static_cast<int>(i);
  }
  std::string names;
  for (size_t i = 0; i < programs.size(); ++i)
    names += (i ? ", " : "") + programs[i];
  throw Failure{"unknown preset '" + preset + "' (presets: " + names + ", or an index 0 to " +
                std::to_string(programs.size() - 1) + ")"};
}

void PrintList(const Vst3Plugin& plug, double sampleRate)
{
  std::printf("%-7s %-12s %-5s %-32s %-10s %s\n", "id", "title", "unit", "range", "default", "display");
  for (const auto& p : plug.Params())
  {
    const Vst::ParamID id = p.info.id;
    std::string range;
    // List and program-change parameters with up to four steps show every value, for example
    // stepCount 2 gives "A|B|C". More steps show "0..N: " followed by the first and last values,
    // and other parameters show their plain range.
    if (p.info.stepCount > 0 && (p.info.flags & (Vst::ParameterInfo::kIsList | Vst::ParameterInfo::kIsProgramChange)))
    {
      range = p.info.stepCount <= 4 ? "" : "0.." + std::to_string(p.info.stepCount) + ": ";
      if (p.info.stepCount <= 4)
      {
        for (int i = 0; i <= p.info.stepCount; ++i)
          range += (i ? "|" : "") + plug.Display(id, static_cast<double>(i) / p.info.stepCount);
      }
      else
        range += plug.Display(id, 0.) + "|...|" + plug.Display(id, 1.);
    }
    else
    {
      char text[64];
      std::snprintf(text, sizeof(text), "%g .. %g", plug.ToPlain(id, 0.), plug.ToPlain(id, 1.));
      range = text;
    }
    // The default column formats defaultNormalizedValue; the display column formats the
    // controller's current value.
    std::printf("%-7u %-12s %-5s %-32s %-10s %s\n", id, p.title.c_str(), p.units.c_str(), range.c_str(),
                plug.Display(id, p.info.defaultNormalizedValue).c_str(),
                plug.Display(id, plug.GetNormalized(id)).c_str());
  }
  for (const auto& list : plug.ProgramLists())
  {
    std::printf("\nPresets (\"%s\"):\n", list.name.c_str());
    for (size_t i = 0; i < list.programs.size(); ++i)
      std::printf("  %2zu  %s\n", i, list.programs[i].c_str());
  }
  std::printf("\nlatency: %u samples at %g Hz\n", plug.Latency(), sampleRate);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Failure{"cannot read state file " + path + ": " + std::strerror(errno)};
  // Reads the whole file as raw bytes.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** A file written under a temporary name and moved into place only when complete. */
class PendingFile
{
public:
  // The temporary name is the target with ".partial" appended, so the rename stays within one
  // directory.
  explicit PendingFile(std::string path) : mPath(std::move(path)), mTemp(mPath + ".partial") {}
  ~PendingFile()
  {
    // An uncommitted file, for example after a Failure unwinds the stack, is deleted, so no
    // partial output is left.
    if (!mCommitted)
      std::remove(mTemp.c_str());
  }
  const std::string& Temp() const { return mTemp; }
  // The file must be closed before Commit so that the renamed file is complete.
  void Commit()
  {
    if (std::rename(mTemp.c_str(), mPath.c_str()) != 0)
      throw Failure{"cannot write " + mPath + ": " + std::strerror(errno)};
    mCommitted = true;
  }

private:
  std::string mPath;
  std::string mTemp;
  bool mCommitted = false;
};

// The extension, compared case-insensitively, picks the container. The input's encoding is kept
// when libsndfile accepts it for that container at 2 channels; otherwise, and always for the demo
// (inputFormat 0), 24-bit PCM is used.
int OutputFormat(const std::string& path, int inputFormat)
{
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(path.substr(dot + 1));
  int major = 0;
  if (ext == "wav")
    major = SF_FORMAT_WAV;
  else if (ext == "flac")
    major = SF_FORMAT_FLAC;
  else if (ext == "aif" || ext == "aiff")
    major = SF_FORMAT_AIFF;
  else
    throw Failure{"cannot tell the output format of " + path + " (use .wav, .flac or .aiff)", 2};

  SF_INFO check{};
  check.channels = 2;
  // The rate here serves only the format check; the real rate is set when the output is opened.
  check.samplerate = 48000;
  check.format = major | (inputFormat & SF_FORMAT_SUBMASK);
  if (inputFormat && sf_format_check(&check))
    return check.format;
  return major | SF_FORMAT_PCM_24;
}

struct Source
{
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::vector<float> demo; // mono, when no file
  size_t demoPos = 0;

  ~Source()
  {
    if (file)
      sf_close(file);
  }
  // The demo is mono, so it reports one channel.
  int Channels() const { return file ? info.channels : 1; }
  int64_t Frames() const { return file ? info.frames : static_cast<int64_t>(demo.size()); }

  /** Reads up to n interleaved frames; fewer at the end. */
  int Read(float* interleaved, int n)
  {
    if (file)
      return static_cast<int>(sf_readf_float(file, interleaved, n));
    // Copies what remains of the demo: with 300 frames left and n of 512 it returns 300, then 0 on
    // later calls.
    const size_t count = std::min<size_t>(static_cast<size_t>(n), demo.size() - demoPos);
    std::copy(demo.begin() + static_cast<long>(demoPos), demo.begin() + static_cast<long>(demoPos + count),
              interleaved);
    demoPos += count;
    return static_cast<int>(count);
  }
};

class Progress
{
public:
  // Enabled only when requested, when stderr is a terminal and when total is positive; the last
  // condition also keeps Update from dividing by zero.
  Progress(int64_t total, bool enabled) : mTotal(total), mEnabled(enabled && isatty(STDERR_FILENO) && total > 0) {}
  void Update(int64_t done)
  {
    if (!mEnabled)
      return;
    // Redraws only when the whole percentage changes.
    const int percent = static_cast<int>(100 * done / mTotal);
    if (percent != mLast)
    {
      std::fprintf(stderr, "\rkelvo-render: %3d%%", percent);
      std::fflush(stderr);
      mLast = percent;
    }
  }
  ~Progress()
  {
    // Blanks the progress line so that later output starts on a clean line.
    if (mEnabled && mLast >= 0)
      std::fprintf(stderr, "\r                    \r");
  }

private:
  int64_t mTotal;
  bool mEnabled;
  int mLast = -1;
};

template <typename T>
void RenderBlocks(Vst3Plugin& plug, Source& source, SNDFILE* out, int blockSize, int64_t latency,
                  ParameterChanges& firstChanges, bool showProgress)
{
  const int nIn = source.Channels();
  // Every buffer is sized from blockSize before the loop, so the loop itself allocates nothing.
  std::vector<float> readBuffer(static_cast<size_t>(blockSize) * static_cast<size_t>(nIn));
  std::vector<std::vector<T>> in(static_cast<size_t>(nIn), std::vector<T>(static_cast<size_t>(blockSize)));
  std::vector<std::vector<T>> outCh(2, std::vector<T>(static_cast<size_t>(blockSize)));
  std::vector<T*> inPtrs, outPtrs;
  for (auto& c : in)
    inPtrs.push_back(c.data());
  for (auto& c : outCh)
    outPtrs.push_back(c.data());
  std::vector<float> writeBuffer(static_cast<size_t>(blockSize) * 2);

  // Example: 1000 frames, latency 100, block 512 gives blocks of 512, 512 and 76. The first block
  // drops 100 frames and keeps 412, so 412 + 512 + 76 = 1000 frames are written. Without
  // compensation latency is 0, and processing stops at the last input frame.
  const int64_t total = source.Frames() + latency; // the last input frame leaves the plug-in after the latency
  int64_t processed = 0;
  int64_t toSkip = latency;
  Progress progress(total, showProgress);
  bool first = true;
  while (processed < total)
  {
    const int n = static_cast<int>(std::min<int64_t>(blockSize, total - processed));
    // Past the end of the source, fewer or no frames come back, and the missing samples are fed as
    // zeros.
    const int got = source.Read(readBuffer.data(), n);
    for (int c = 0; c < nIn; ++c)
    {
      for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          i < got ? static_cast<T>(readBuffer[static_cast<size_t>(i * nIn + c)]) : T(0);
    }
    // The command-line parameter changes go only with the first block.
    if (!plug.Process(inPtrs.data(), nIn, outPtrs.data(), 2, n, first ? &firstChanges : nullptr))
      throw Failure{"the plug-in failed to process a block"};
    first = false;

    // Frames are dropped until a total of latency frames has been skipped, which can span several
    // blocks when the latency exceeds the block size.
    const int skip = static_cast<int>(std::min<int64_t>(toSkip, n));
    toSkip -= skip;
    const int keep = n - skip;
    for (int i = 0; i < keep; ++i)
    {
      writeBuffer[static_cast<size_t>(2 * i)] = static_cast<float>(outCh[0][static_cast<size_t>(skip + i)]);
      writeBuffer[static_cast<size_t>(2 * i + 1)] = static_cast<float>(outCh[1][static_cast<size_t>(skip + i)]);
    }
    if (keep > 0 && sf_writef_float(out, writeBuffer.data(), keep) != keep)
      throw Failure{std::string("cannot write the output: ") + sf_strerror(out)};
    processed += n;
    progress.Update(processed);
  }
}

int Run(int argc, char** argv)
{
  Settings s = ParseArgs(argc, argv);
  if (s.help)
  {
    PrintHelp();
    return 0;
  }
  // Without --list one or two files are required; with --list none are allowed.
  if (!s.list && (s.files.empty() || s.files.size() > 2))
    throw Failure{"expected [INPUT] OUTPUT (see --help)", 2};
  if (s.list && !s.files.empty())
    throw Failure{"--list takes no files", 2};

  // Open the input first: a missing or unreadable file is reported before anything else happens.
  Source source;
  if (s.files.size() == 2)
  {
    source.file = sf_open(s.files[0].c_str(), SFM_READ, &source.info);
    if (!source.file)
      throw Failure{"cannot read " + s.files[0] + ": " + sf_strerror(nullptr)};
    if (source.info.channels < 1 || source.info.channels > 2)
      throw Failure{s.files[0] + " has " + std::to_string(source.info.channels) +
                    " channels; the plug-in takes 1 or 2"};
  }
  // A file keeps its own rate; only the demo uses --sample-rate.
  const double sampleRate = source.file ? source.info.samplerate : s.demoSampleRate;
  const std::string outputPath = s.list ? "" : s.files.back();
  // The output format is resolved before the plug-in loads, so a bad extension is reported first.
  const int outFormat = s.list ? 0 : OutputFormat(outputPath, source.file ? source.info.format : 0);

  std::string error;
  auto module = Vst3Module::Load(s.plugin, error);
  if (!module)
    throw Failure{error};
  // Takes the first class whose category is the SDK's audio-effect category.
  const int classIndex = module->FindClass(kVstAudioEffectClass);
  if (classIndex < 0)
    throw Failure{s.plugin + " holds no audio effect"};
  auto plug = Vst3Plugin::Create(*module, classIndex, error, "kelvo-render");
  if (!plug)
    throw Failure{error};

  const int nIn = source.Channels();
  // Buses and set-up come before --list, so the latency it prints reflects this sample rate and
  // block size.
  if (!plug->SetBusArrangement(nIn, 2))
    throw Failure{"the plug-in does not accept " + std::to_string(nIn) + " input channel(s)"};
  if (!plug->Setup(sampleRate, s.blockSize, s.precision == 64))
    throw Failure{"the plug-in refused the set-up (" + std::to_string(sampleRate) + " Hz)"};

  if (s.list)
  {
    PrintList(*plug, sampleRate);
    return 0;
  }

  // Settings, in the order a host restores a project and then applies the user's choices.
  if (!s.stateIn.empty() && !plug->SetState(ReadFile(s.stateIn)))
    throw Failure{"cannot restore the plug-in state from " + s.stateIn};
  if (!s.preset.empty())
  {
    const int index = ResolvePreset(*plug, s.preset);
    // ResolvePreset has already confirmed that this parameter exists.
    const auto* presetParam = plug->FindFlagged(Vst::ParameterInfo::kIsProgramChange);
    const int steps = presetParam->info.stepCount;
    // The index becomes index/steps: with 7 steps, index 3 gives about 0.4286.
    plug->SetNormalized(presetParam->info.id, steps > 0 ? static_cast<double>(index) / steps : 0.);
  }
  ParameterChanges firstChanges;
  for (const auto& setting : s.paramArgs)
  {
    const auto [id, normalized] = ResolveParam(*plug, setting);
    // SetNormalized updates the controller, while firstChanges carries the same value to the
    // processor.
    plug->SetNormalized(id, normalized);
    firstChanges.Add(id, 0, normalized); // the processor takes it with the first block
  }

  if (!source.file)
    source.demo = kelvo::render::MakeDemoSignal(sampleRate, s.demoSeconds);

  PendingFile pending(outputPath);
  SF_INFO outInfo{};
  outInfo.channels = 2;
  // Rounded because the file header takes an integer rate.
  outInfo.samplerate = static_cast<int>(std::lround(sampleRate));
  outInfo.format = outFormat;
  SNDFILE* out = sf_open(pending.Temp().c_str(), SFM_WRITE, &outInfo);
  if (!out)
    throw Failure{"cannot write " + outputPath + ": " + sf_strerror(nullptr)};
  // Closes the output on any Failure thrown after this point; PendingFile then deletes the
  // temporary file.
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> outCloser(out, sf_close);
  // With clipping on, libsndfile clamps float samples beyond full scale when it writes integer
  // formats.
  sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  if (!plug->Start())
    throw Failure{"the plug-in did not activate"};
  // Latency is read after activation, and only its compensated share is passed on as skip.
  const int64_t latency = plug->Latency();
  const int64_t skip = s.compensateLatency ? latency : 0;
  if (s.precision == 64)
    RenderBlocks<double>(*plug, source, out, s.blockSize, skip, firstChanges, !s.quiet);
  else
    RenderBlocks<float>(*plug, source, out, s.blockSize, skip, firstChanges, !s.quiet);
  plug->Stop();

  if (!s.stateOut.empty())
  {
    bool ok = false;
    const auto state = plug->GetState(&ok);
    if (!ok)
      throw Failure{"the plug-in could not save its state"};
    // The state gets its own PendingFile, so a failed write leaves no partial state file.
    PendingFile stateFile(s.stateOut);
    std::ofstream f(stateFile.Temp(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
    f.close();
    if (!f)
      throw Failure{"cannot write " + s.stateOut};
    stateFile.Commit();
  }

  // Closes the output before the rename, so the committed file is complete.
  outCloser.reset();
  pending.Commit();
  if (!s.quiet)
  {
    std::printf("latency: %lld samples (%s)\n", static_cast<long long>(latency),
                s.compensateLatency ? "compensated" : "kept in the output");
    // RenderBlocks writes exactly source.Frames() frames in both latency modes, so this count
    // matches the file.
    std::printf("wrote %s: %lld frames, 2 channels, %d Hz%s\n", outputPath.c_str(),
                static_cast<long long>(source.Frames()), outInfo.samplerate, source.file ? "" : " (built-in demo)");
  }
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  // A Failure carries its own exit code (2 for usage errors); any other standard exception exits
  // with 1.
  try
  {
    return Run(argc, argv);
  }
  catch (const Failure& f)
  {
    std::fprintf(stderr, "kelvo-render: %s\n", f.message.c_str());
    return f.exitCode;
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "kelvo-render: %s\n", e.what());
    return 1;
  }
}
