// Counts heap allocations made on the current thread while an instance lives (global operator new is
// replaced in StretchAllocationCounter.cpp, for the pitch-shifter test binary only).
#pragma once

class StretchAllocationCounter
{
public:
  StretchAllocationCounter();
  ~StretchAllocationCounter();
  long count() const;
};
