#pragma once
// Global allocation functions that count this thread's allocations and can fail
// one of them. Linked into a test program of its own, since it replaces them for
// the whole program.

namespace allocfail {

// Starts counting this thread's allocations; allocation number failAt (from 0)
// fails (throws std::bad_alloc, or gives null where no exception is allowed).
// -1: none fails.
void Start(long failAt);
// Stops counting; returns the number of allocations counted.
long Stop();

} // namespace allocfail
