#pragma once
// The bytes the C library's heap has handed out and not yet taken back, for
// tests that check that memory does not grow. Each system has its own file
// (tests/support/system/).

#include <cstddef>

namespace qm::test {

// Bytes in use in the heap that malloc and operator new draw on, as the C library counts them.
std::size_t heapBytesInUse();

}  // namespace qm::test
