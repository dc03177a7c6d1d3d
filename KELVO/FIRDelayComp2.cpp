#include "FIRDelayComp2.h"

#include <algorithm>

namespace {
constexpr int kInitialLength = 10;
}

// The buffers start with the initial length already allocated, so every operation is safe from
// construction on.
FIRDelayComp2::FIRDelayComp2()
: mBufferL(kInitialLength, 0.f), mBufferR(kInitialLength, 0.f), mLength(kInitialLength), mIndex(0)
{}

void FIRDelayComp2::SetUpDelay(int length)
{
  mLength = std::max(length, 1);
  mIndex = 0;
  mBufferL.resize(static_cast<size_t>(mLength));
  mBufferR.resize(static_cast<size_t>(mLength));
  ClearAudioBuffers();
}

void FIRDelayComp2::ClearAudioBuffers()
{
  std::fill(mBufferL.begin(), mBufferL.begin() + mLength, 0.f);
  std::fill(mBufferR.begin(), mBufferR.begin() + mLength, 0.f);
  mIndex = 0;
}
