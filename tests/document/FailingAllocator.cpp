/*
 * Replaces the global new and delete so a test can make one chosen allocation on the current
 * thread fail. Start resets and arms a thread-local counter, and each allocation bumps it. The
 * allocation whose index equals the target throws std::bad_alloc, or returns null in the nothrow
 * forms. Stop disarms the counter and returns the count.
 */
#include "tests/document/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local long t_counted = 0;
thread_local long t_failAt = -1;

bool FailNow() {
    // The comparison happens before the increment, so failAt 0 fails the very first allocation;
    // failAt -1 never matches a count that starts at 0.
    return t_counting && t_counted++ == t_failAt;
}

} // namespace

namespace allocfail {

void Start(long failAt) {
    t_counted = 0;
    t_failAt = failAt;
    t_counting = true;
}

long Stop() {
    t_counting = false;
    t_failAt = -1;
    return t_counted;
}

} // namespace allocfail

void* operator new(std::size_t size) {
    if (FailNow())
        throw std::bad_alloc();
    // Size 0 is raised to 1, so an empty request still gets its own non-null block.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return FailNow() ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
