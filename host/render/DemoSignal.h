// The built-in demo source: a few seconds of a mono phrase (plucked tones over a soft bass, with a
// ticking hi-hat), the kind of dry mono source the plug-in widens. Deterministic.
#pragma once

#include <vector>

namespace kelvo::render {

/** Mono samples of the demo at the given rate, seconds long, peaking near -6 dBFS. */
std::vector<float> MakeDemoSignal(double sampleRate, double seconds);

} // namespace kelvo::render
