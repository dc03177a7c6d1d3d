// Replaces global operator new and delete so that StretchAllocationCounter sees every allocation on
// its thread. In its own file so that no caller inlines the pair.
#include "StretchAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
} // namespace

StretchAllocationCounter::StretchAllocationCounter()
{
  tAllocations = 0;
  tCounting = true;
}
StretchAllocationCounter::~StretchAllocationCounter() { tCounting = false; }
long StretchAllocationCounter::count() const { return tAllocations; }

void* operator new(std::size_t size)
{
  if (tCounting)
    ++tAllocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
