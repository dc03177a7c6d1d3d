// A bounded lock-free queue: any number of threads push, one thread pops. It never allocates after construction
// and never blocks; a push into a full queue fails and the caller decides what to do instead.
// (Bounded multi-producer queue with a sequence number per cell.)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "IPlugPlatform.h"

BEGIN_IPLUG_NAMESPACE

template <typename T>
class IPlugQueue
{
  static_assert(std::is_trivially_copyable<T>::value, "queue items are copied as plain values");

public:
  /** Room for at least size items (rounded up to a power of two, at least 2). */
  explicit IPlugQueue(int size)
  {
    size_t capacity = 2;
    while (capacity < static_cast<size_t>(size > 0 ? size : 0))
      capacity <<= 1;
    mMask = capacity - 1;
    mCells.reset(new Cell[capacity]);
    for (size_t i = 0; i < capacity; ++i)
      mCells[i].sequence.store(i, std::memory_order_relaxed);
  }

  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  /** Any thread. False when the queue is full. */
  bool Push(const T& item)
  {
    size_t pos = mEnqueuePos.load(std::memory_order_relaxed);
    Cell* pCell = nullptr;
    for (;;)
    {
      pCell = &mCells[pos & mMask];
      const size_t sequence = pCell->sequence.load(std::memory_order_acquire);
      const intptr_t diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos);
      if (diff == 0)
      {
        if (mEnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
          break;
      }
      else if (diff < 0)
        return false; // the cell still holds an item one lap behind: full
      else
        pos = mEnqueuePos.load(std::memory_order_relaxed);
    }
    pCell->item = item;
    pCell->sequence.store(pos + 1, std::memory_order_release);
    return true;
  }

  /** The consumer thread only. False when the queue is empty. */
  bool Pop(T& item)
  {
    const size_t pos = mDequeuePos.load(std::memory_order_relaxed);
    Cell& cell = mCells[pos & mMask];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos + 1) < 0)
      return false;
    item = cell.item;
    cell.sequence.store(pos + mMask + 1, std::memory_order_release);
    mDequeuePos.store(pos + 1, std::memory_order_relaxed);
    return true;
  }

  size_t Capacity() const { return mMask + 1; }

private:
  struct Cell
  {
    std::atomic<size_t> sequence{0};
    T item{};
  };

  std::unique_ptr<Cell[]> mCells;
  size_t mMask = 0;
  alignas(64) std::atomic<size_t> mEnqueuePos{0};
  alignas(64) std::atomic<size_t> mDequeuePos{0};
};

END_IPLUG_NAMESPACE
