#pragma once

#include <cstdint>

namespace clikora::bench {

// Heap allocations made so far by the whole program (every thread), counted by the
// replaced global operator new of counting_allocator.cpp.
std::uint64_t allocationCount();

}  // namespace clikora::bench
