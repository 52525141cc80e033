// SPDX-License-Identifier: GPL-3.0-or-later
// The global operator new and malloc itself, replaced so that an AllocationCounter sees every
// heap allocation of its thread: the framework's HeapBlock calls malloc directly, and a module
// loaded with dlopen reaches these through the global scope too.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<long> allocationsWhileCounting { 0 };

void noteAllocation() noexcept
{
    if (countingThisThread)
        allocationsWhileCounting.fetch_add (1);
}
} // namespace

namespace tarvik::test
{
AllocationCounter::AllocationCounter()
{
    allocationsWhileCounting = 0;
    countingThisThread = true;
}

AllocationCounter::~AllocationCounter() { countingThisThread = false; }

long AllocationCounter::count() const { return allocationsWhileCounting.load(); }
} // namespace tarvik::test

void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// glibc's own entry points, under the names that interposing them leaves free.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}
extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
