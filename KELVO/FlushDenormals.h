// Flush-to-zero for the length of an audio callback, on the processors the plug-in is built for: x86 (the SSE
// control register MXCSR) and 64-bit ARM (the floating-point control register FPCR).
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
  #include <xmmintrin.h>
  #define KELVO_FTZ_MXCSR 1
#elif defined(__aarch64__)
  #define KELVO_FTZ_FPCR 1
#endif

// Switches the processor's flush-to-zero mode (on x86 then also its denormals-are-zero mode) on for the lifetime
// of the guard, and off again (flush-to-zero first) when it ends, also when an exception passes. The modes are
// cleared rather than restored, so they are off after every callback.
class FlushDenormalsGuard
{
public:
#if defined(KELVO_FTZ_MXCSR)
  static constexpr uint32_t kFlushToZero = 0x8000;      // MXCSR bit 15
  static constexpr uint32_t kDenormalsAreZero = 0x0040; // MXCSR bit 6
#elif defined(KELVO_FTZ_FPCR)
  static constexpr uint64_t kFlushToZero = uint64_t{1} << 24; // FPCR bit 24 (FZ): flushes inputs and results
#endif

  FlushDenormalsGuard()
  {
#if defined(KELVO_FTZ_MXCSR)
    _mm_setcsr(_mm_getcsr() | kFlushToZero);
    _mm_setcsr(_mm_getcsr() | kDenormalsAreZero);
#elif defined(KELVO_FTZ_FPCR)
    WriteFpcr(ReadFpcr() | kFlushToZero);
#endif
  }
  ~FlushDenormalsGuard()
  {
#if defined(KELVO_FTZ_MXCSR)
    _mm_setcsr(_mm_getcsr() & ~kFlushToZero);
    _mm_setcsr(_mm_getcsr() & ~kDenormalsAreZero);
#elif defined(KELVO_FTZ_FPCR)
    WriteFpcr(ReadFpcr() & ~kFlushToZero);
#endif
  }
  FlushDenormalsGuard(const FlushDenormalsGuard&) = delete;
  FlushDenormalsGuard& operator=(const FlushDenormalsGuard&) = delete;

#if defined(KELVO_FTZ_FPCR)
  static uint64_t ReadFpcr()
  {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
  }
  static void WriteFpcr(uint64_t value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
#endif
};
