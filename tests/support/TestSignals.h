// The one generator of test signals. Every noise signal of a run is drawn from a stream chosen by the test's own
// seed plus the run's base seed: 0 unless KELVO_TEST_SEED sets another, so that a run can be repeated with the
// signals of a failed one, or tried with new ones. A test program that links kelvo_test_support prints the base
// seed with every failed test that drew a signal.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <vector>

namespace kelvo_test {
/** The environment variable that overrides the base seed. */
constexpr const char* kSeedVariable = "KELVO_TEST_SEED";

/** Reads KELVO_TEST_SEED: false when it is set but is not a whole number (decimal, or 0x hexadecimal). */
inline bool ReadSeedVariable(unsigned& seed)
{
  seed = 0;
  const char* text = std::getenv(kSeedVariable);
  if (!text || !*text)
    return true;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (*end != '\0' || *text == '-' || value > 0xFFFFFFFFul)
    return false;
  seed = static_cast<unsigned>(value);
  return true;
}

/** The base seed of this run: KELVO_TEST_SEED when it holds a whole number, else 0. */
inline unsigned BaseSeed()
{
  static const unsigned seed = [] {
    unsigned value = 0;
    return ReadSeedVariable(value) ? value : 0u;
  }();
  return seed;
}

/** Set when a signal was drawn; the failure listener reads and clears it per test. */
inline std::atomic<bool> gSignalDrawn{false};

/** The seed of a test's own random stream (random choices beside the signals: notes, block lengths, values):
 *  its fixed seed plus the run's base seed. */
inline unsigned Seed(unsigned seed)
{
  gSignalDrawn.store(true, std::memory_order_relaxed);
  return seed + BaseSeed();
}

/** n samples of uniform white noise in -amplitude..amplitude; the same for the same seed and base seed. */
template <class T>
std::vector<T> Noise(std::size_t n, unsigned seed, T amplitude = T(1))
{
  std::mt19937 rng(Seed(seed));
  std::uniform_real_distribution<T> dist(-amplitude, amplitude);
  std::vector<T> v(n);
  for (auto& x : v)
    x = dist(rng);
  return v;
}

/** n samples of silence but for a single 1 at the given position. */
template <class T>
std::vector<T> Impulse(std::size_t n, std::size_t at)
{
  std::vector<T> v(n, T(0));
  v.at(at) = T(1);
  return v;
}

/** 0, 1, 2, ...: each sample tells which input frame it was. */
template <class T>
std::vector<T> Ramp(std::size_t n)
{
  std::vector<T> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<T>(i);
  return v;
}
} // namespace kelvo_test
