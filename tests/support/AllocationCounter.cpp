/*
 * Replaces every global operator new and delete with versions built on malloc, aligned_alloc and
 * free, so that tests can count and fail heap allocations on each thread. Every form of new goes
 * through Allocate or AllocateAligned. These bump a thread-local counter while a Scope on that
 * thread is open; Scope records the counter when it starts, and Count subtracts that start.
 * FailNthAllocation arms a thread-local countdown that Allocate consumes.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long tCount = 0;
thread_local bool tCounting = false;
thread_local long tFailCountdown = 0;
thread_local bool tFailureRaised = false;

void* Allocate(std::size_t size, bool nothrow)
{
  if (tCounting)
    ++tCount;
  // With n = 3 the third call fails. The countdown then rests at 0, so later allocations succeed
  // again.
  if (tFailCountdown > 0 && --tFailCountdown == 0)
  {
    tFailureRaised = true;
    if (nothrow)
      return nullptr;
    throw std::bad_alloc();
  }
  // Asking for 1 byte when size is 0 keeps a zero-size request from returning a null pointer that
  // would read as failure.
  void* p = std::malloc(size ? size : 1);
  if (!p && !nothrow)
    throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align, bool nothrow)
{
  if (tCounting)
    ++tCount;
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
  // size 10 at alignment 64 gives (10 + 63) / 64 * 64 = 64.
  void* p = std::aligned_alloc(a, ((size ? size : 1) + a - 1) / a * a);
  if (!p && !nothrow)
    throw std::bad_alloc();
  return p;
}
} // namespace

namespace alloc_counter {
// Restoring the saved flag in the destructor lets Scopes nest: an inner Scope ending leaves an
// outer one still counting.
Scope::Scope() : mStart(tCount), mWasCounting(tCounting) { tCounting = true; }
Scope::~Scope() { tCounting = mWasCounting; }
long Scope::Count() const { return tCount - mStart; }
void FailNthAllocation(long n)
{
  tFailCountdown = n;
  tFailureRaised = false;
}
bool FailureRaised() { return tFailureRaised; }
} // namespace alloc_counter

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align, false); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align, false); }
// A plain free fits every form here because every allocation above comes from malloc or
// aligned_alloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
