#pragma once
// Makes memory run out on cue, for the tests of this executable only: every
// operator new of the process throws std::bad_alloc while the failure is on.
// The executable replaces the global operator new for this; nothing else
// links it.
namespace zk::test {

// Turns the failure on; allocations fail until failAllocations(false), or
// (with a count) for that many allocations.
void failAllocations(bool on, long count = -1);
bool allocationsFail();

} // namespace zk::test
