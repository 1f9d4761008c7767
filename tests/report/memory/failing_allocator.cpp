#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> failing{false};
std::atomic<long> remaining{-1};

bool shouldFail()
{
    if (!failing.load(std::memory_order_relaxed))
        return false;
    const long left = remaining.load(std::memory_order_relaxed);
    if (left < 0)
        return true;
    if (left == 0) {
        failing = false;
        return false;
    }
    remaining.fetch_sub(1);
    return true;
}

void* allocate(std::size_t size)
{
    if (shouldFail())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (shouldFail())
        throw std::bad_alloc();
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace zk::test {

void failAllocations(bool on, long count)
{
    remaining = count;
    failing = on;
}

bool allocationsFail()
{
    return failing;
}

} // namespace zk::test

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return shouldFail() ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return shouldFail() ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

// The sanitizer build's leak check is off for this executable alone: Qt is not
// exception-safe where an allocation fails (its PDF engine, for one, keeps the
// file and the font it was writing when QPainter::end() meets the shortage),
// so what it would report is Qt's. Address and undefined-behaviour checks stay.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}
