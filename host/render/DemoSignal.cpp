#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvo::render {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A bright plucked tone: a few harmonics with an exponential decay, faster for the upper ones.
void AddPluck(std::vector<float>& out, double sampleRate, double startSec, double freqHz, double gain)
{
  const size_t start = static_cast<size_t>(startSec * sampleRate);
  const size_t length = static_cast<size_t>(1.2 * sampleRate);
  for (size_t i = 0; i < length && start + i < out.size(); ++i)
  {
    const double t = static_cast<double>(i) / sampleRate;
    double s = 0.;
    for (int h = 1; h <= 6; ++h)
      s += std::sin(2. * kPi * freqHz * h * t) * std::exp(-t * (3. + 2. * h)) / h;
    const double attack = std::min(1., t * 400.); // 2.5 ms, no click
    out[start + i] += static_cast<float>(gain * attack * s);
  }
}
} // namespace

std::vector<float> MakeDemoSignal(double sampleRate, double seconds)
{
  std::vector<float> out(static_cast<size_t>(seconds * sampleRate), 0.f);

  // An arpeggio in A minor, two notes per beat at 120 bpm, with a bass note every bar.
  const double notesHz[] = {220.00, 261.63, 329.63, 440.00, 392.00, 329.63, 293.66, 246.94};
  const double bassHz[] = {110.00, 87.31, 130.81, 98.00};
  for (int step = 0; step * 0.25 < seconds - 0.5; ++step)
  {
    AddPluck(out, sampleRate, step * 0.25, notesHz[step % 8], 0.22);
    if (step % 8 == 0)
      AddPluck(out, sampleRate, step * 0.25, bassHz[(step / 8) % 4], 0.3);
  }

  // A short noise burst on the off-beats (a linear congruential generator keeps it reproducible).
  uint32_t seed = 12345u;
  for (int beat = 0; beat * 0.5 + 0.25 < seconds; ++beat)
  {
    const size_t start = static_cast<size_t>((beat * 0.5 + 0.25) * sampleRate);
    const size_t length = static_cast<size_t>(0.05 * sampleRate);
    float previous = 0.f;
    for (size_t i = 0; i < length && start + i < out.size(); ++i)
    {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 8388608.f - 1.f;
      const float bright = noise - previous; // first difference: a simple high-pass
      previous = noise;
      out[start + i] += 0.05f * bright * std::exp(-static_cast<float>(i) / static_cast<float>(0.01 * sampleRate));
    }
  }

  // Fade the last 50 ms out.
  const size_t fade = static_cast<size_t>(0.05 * sampleRate);
  for (size_t i = 0; i < fade && i < out.size(); ++i)
    out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  return out;
}

} // namespace kelvo::render
