#pragma once
// The benchmark program's own global operator new, counting per thread.

#include <cstdint>

namespace qm::bench {

// Every operator new (all its forms) the calling thread has made since it started.
std::uint64_t heapAllocationsOnThisThread();

}  // namespace qm::bench
