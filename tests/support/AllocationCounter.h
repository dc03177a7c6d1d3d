// Counts heap allocations made on the calling thread, and can make a chosen allocation fail.
// The test binary replaces the global operator new to do this.
#pragma once

namespace alloc_counter {
/** Counts the allocations of this thread while it lives. */
class Scope
{
public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  long Count() const;

private:
  long mStart;
  bool mWasCounting;
};

/** The n-th allocation of this thread from now on throws std::bad_alloc (n >= 1); 0 disables. */
void FailNthAllocation(long n);
/** True once an allocation failure set up by FailNthAllocation has been raised. */
bool FailureRaised();
} // namespace alloc_counter
