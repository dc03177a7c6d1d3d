// Real material for the quality tool, made at run time from Debian packages and never stored: small Standard MIDI
// Files written here and rendered by FluidSynth with the FluidR3 General MIDI sound font (chorus and reverb off), and
// speech from eSpeak NG resampled by SoX. A MIDI piece can also be rendered with every channel bent by a few cents,
// which gives an ideal transposed reference to check the measures against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sndfile.h>

#include "Report.h"

namespace kelvo {
namespace quality {

struct Note
{
  double start, duration; // seconds
  int channel, key, velocity;
};

struct MidiPiece
{
  std::string name;
  std::vector<std::pair<int, int>> programs; // channel, General MIDI program (0-based)
  std::vector<Note> notes;
  double seconds = 0; // length of the rendering
  bool drums = false; // a groove on channel 10 (index 9), with its hit times in notes
};

constexpr int kSoundFontProgramSteel = 25, kSoundFontProgramFingeredBass = 33, kSoundFontProgramStrings = 48;

/** Writes a format-0 Standard MIDI File: 960 ticks per second (480 per quarter note at 120 bpm). A non-zero bend in
 *  cents bends every channel used by that much (pitch-bend range: the General MIDI default of 2 semitones). */
inline bool writeMidi(const MidiPiece& piece, const std::string& path, double bendCents = 0)
{
  struct Event
  {
    long tick;
    int order; // set-up before notes off before notes on at the same tick
    std::vector<unsigned char> bytes;
  };
  std::vector<Event> events;
  auto tickOf = [](double seconds) { return std::lround(seconds * 960); };
  std::vector<int> channels;
  for (const auto& program : piece.programs)
    channels.push_back(program.first);
  for (const auto& program : piece.programs)
    events.push_back(
      {0, 0, {static_cast<unsigned char>(0xC0 | program.first), static_cast<unsigned char>(program.second)}});
  if (bendCents != 0)
    for (int channel : channels)
    {
      const long value = std::clamp(8192L + std::lround(bendCents / 200 * 8192), 0L, 16383L);
      events.push_back({0,
                        0,
                        {static_cast<unsigned char>(0xE0 | channel), static_cast<unsigned char>(value & 127),
                         static_cast<unsigned char>(value >> 7)}});
    }
  for (const Note& note : piece.notes)
  {
    events.push_back({tickOf(note.start),
                      2,
                      {static_cast<unsigned char>(0x90 | note.channel), static_cast<unsigned char>(note.key),
                       static_cast<unsigned char>(note.velocity)}});
    events.push_back({tickOf(note.start + note.duration),
                      1,
                      {static_cast<unsigned char>(0x80 | note.channel), static_cast<unsigned char>(note.key), 0}});
  }
  // A silent controller event at the end holds the rendering to the piece's length.
  events.push_back({tickOf(piece.seconds), 3, {static_cast<unsigned char>(0xB0 | channels.front()), 110, 0}});
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<unsigned char> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}; // tempo: 500000 us per quarter
  long last = 0;
  for (const Event& event : events)
  {
    unsigned long delta = static_cast<unsigned long>(event.tick - last);
    last = event.tick;
    unsigned char vlq[5];
    int count = 0;
    vlq[count++] = delta & 127;
    while (delta >>= 7)
      vlq[count++] = static_cast<unsigned char>(128 | (delta & 127));
    while (count)
      track.push_back(vlq[--count]);
    track.insert(track.end(), event.bytes.begin(), event.bytes.end());
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<unsigned char> file = {'M', 'T', 'h', 'd',      0,         0,   0,   6,   0,
                                     0,   0,   1,   480 >> 8, 480 & 255, 'M', 'T', 'r', 'k'};
  const size_t size = track.size();
  for (int shift = 24; shift >= 0; shift -= 8)
    file.push_back(static_cast<unsigned char>((size >> shift) & 255));
  file.insert(file.end(), track.begin(), track.end());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out)
    return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

/** Reads a sound file as mono (the mean of its channels); empty if it cannot be read or is not at the rate given. */
inline std::vector<float> readMono(const std::string& path, double sampleRate)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return {};
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  if (info.samplerate != static_cast<int>(sampleRate))
    return {};
  std::vector<float> mono(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i)
  {
    double sum = 0;
    for (int c = 0; c < info.channels; ++c)
      sum += frames[static_cast<size_t>(i * info.channels + c)];
    mono[static_cast<size_t>(i)] = static_cast<float>(sum / info.channels);
  }
  return mono;
}

inline bool runCommand(const std::string& command)
{
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status != 0)
    std::fprintf(stderr, "kelvo_quality: failed (%d): %s\n", status, command.c_str());
  return status == 0;
}

inline const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

/** Renders a piece through FluidSynth (chorus and reverb off) at the rate given; empty on failure. Leaves no file. */
inline std::vector<float> renderMidi(const MidiPiece& piece, double sampleRate, const std::string& directory,
                                     double bendCents = 0)
{
  const std::string base = directory + "/" + piece.name + (bendCents != 0 ? format("-bent%+g", bendCents) : "");
  std::vector<float> audio;
  if (writeMidi(piece, base + ".mid", bendCents) &&
      runCommand("fluidsynth -ni -q -g 0.4 -R 0 -C 0 -r " + std::to_string(static_cast<int>(sampleRate)) + " -F '" +
                 base + ".wav' " + kSoundFont + " '" + base + ".mid'"))
    audio = readMono(base + ".wav", sampleRate);
  std::remove((base + ".mid").c_str());
  std::remove((base + ".wav").c_str());
  return audio;
}

/** Speech from eSpeak NG in the voice given, resampled to the rate by SoX; empty on failure. Leaves no file. */
inline std::vector<float> renderSpeech(const std::string& name, const std::string& voice, const std::string& text,
                                       double sampleRate, const std::string& directory)
{
  const std::string base = directory + "/" + name;
  std::vector<float> audio;
  if (runCommand("espeak-ng -v " + voice + " -s 150 -w '" + base + "-raw.wav' '" + text + "'") &&
      runCommand("sox '" + base + "-raw.wav' -r " + std::to_string(static_cast<int>(sampleRate)) + " -e float -b 32 '" +
                 base + ".wav'"))
    audio = readMono(base + ".wav", sampleRate);
  std::remove((base + "-raw.wav").c_str());
  std::remove((base + ".wav").c_str());
  return audio;
}

// ---- The pieces. Times in seconds; keys as MIDI note numbers (60 = C4, 28 = E1).

inline MidiPiece pianoChords()
{
  MidiPiece piece{"piano-chords", {{0, 0}}, {}, 10.0, false};
  // Block chords with the left hand an octave low, one every second, held 0.9 s.
  const std::vector<std::vector<int>> chords = {
    {36, 48, 52, 55, 60, 64}, {33, 45, 52, 57, 60, 64}, {29, 41, 53, 57, 60, 65},
    {31, 43, 50, 55, 59, 62}, {28, 40, 52, 55, 59, 64}, {33, 45, 52, 57, 61, 64},
    {38, 50, 53, 57, 62, 65}, {31, 43, 55, 59, 62, 65}, {36, 48, 52, 55, 60, 67}};
  for (size_t i = 0; i < chords.size(); ++i)
    for (int key : chords[i])
      piece.notes.push_back({0.25 + static_cast<double>(i), 0.9, 0, key, 96});
  return piece;
}

inline MidiPiece bassLine()
{
  MidiPiece piece{"bass-line", {{0, kSoundFontProgramFingeredBass}}, {}, 10.0, false};
  // Eighth notes at 100 bpm (0.3 s), legato, down to E1 and up to E2.
  const int keys[] = {28, 28, 40, 28, 31, 33, 35, 38, 40, 38, 35, 33, 31, 28, 28, 35,
                      33, 33, 45, 33, 36, 38, 40, 43, 40, 35, 31, 28, 29, 30, 31, 28};
  double t = 0.2;
  for (int key : keys)
  {
    piece.notes.push_back({t, 0.29, 0, key, 100});
    t += 0.3;
  }
  return piece;
}

inline MidiPiece guitarStrums()
{
  MidiPiece piece{"steel-guitar-strums", {{0, kSoundFontProgramSteel}}, {}, 10.0, false};
  const std::vector<std::vector<int>> chords = {
    {40, 47, 52, 56, 59, 64}, {45, 52, 57, 61, 64}, {50, 57, 62, 66}, {43, 47, 50, 55, 59, 67}};
  // Down and up strums every 0.5 s, 12 ms between strings, each chord held for four strums.
  for (int strum = 0; strum < 18; ++strum)
  {
    const auto& chord = chords[static_cast<size_t>(strum / 4) % chords.size()];
    const double start = 0.25 + 0.5 * strum;
    const bool down = strum % 2 == 0;
    for (size_t s = 0; s < chord.size(); ++s)
    {
      const int key = down ? chord[s] : chord[chord.size() - 1 - s];
      piece.notes.push_back({start + 0.012 * static_cast<double>(s), 0.48, 0, key, down ? 100 : 80});
    }
  }
  return piece;
}

inline MidiPiece stringPad()
{
  MidiPiece piece{"string-pad", {{0, kSoundFontProgramStrings}}, {}, 11.0, false};
  const std::vector<std::vector<int>> chords = {{48, 55, 60, 64}, {45, 52, 57, 60}, {41, 53, 57, 60}, {43, 50, 55, 59}};
  for (size_t i = 0; i < chords.size(); ++i)
    for (int key : chords[i])
      piece.notes.push_back({0.2 + 2.5 * static_cast<double>(i), 2.5, 0, key, 90});
  return piece;
}

inline MidiPiece drumGroove()
{
  MidiPiece piece{"drum-groove", {{9, 0}}, {}, 10.0, true};
  // 110 bpm, eighth-note hi-hat, kick on 1 and 3 (and the "and" of 3), snare on 2 and 4.
  const double eighth = 60.0 / 110 / 2;
  for (int i = 0; i < 32; ++i)
  {
    const double t = 0.3 + eighth * i;
    piece.notes.push_back({t, 0.1, 9, 42, i % 2 ? 70 : 100});
    if (i % 8 == 0 || i % 8 == 4 || i % 8 == 5)
      piece.notes.push_back({t, 0.1, 9, 36, 110});
    if (i % 8 == 2 || i % 8 == 6)
      piece.notes.push_back({t, 0.1, 9, 38, 105});
  }
  return piece;
}

}
} // namespace kelvo::quality
