#pragma once

// Fault injection for the test program: arming makes the Nth allocation from
// now on throw std::bad_alloc.
namespace testalloc {
void FailAfter(long allocations);
void Disarm();
bool Fired();
}  // namespace testalloc
