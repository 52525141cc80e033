// SPDX-License-Identifier: GPL-3.0-or-later
// Counts heap allocations made on one thread. The binary that includes this links
// AllocationCounter.cpp, which replaces the global operator new and malloc; so it is never
// built under a sanitizer, whose runtime owns the allocator.
#pragma once

namespace tarvik::test
{
/** Counts the allocations made on this thread while it is alive. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations counted so far. */
    long count() const;
};
} // namespace tarvik::test
