// The heap in use on Windows: a walk of the C runtime's heap. Lacks a running
// total: each reading costs a walk of every block.

#include "tests/support/heap_in_use.h"

#include <malloc.h>

namespace qm::test {

// The C runtime keeps no running total, so the heap is walked block by block.
std::size_t heapBytesInUse() {
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    return used;
}

}  // namespace qm::test
