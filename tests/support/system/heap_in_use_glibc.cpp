// The heap in use with glibc: mallinfo2's bytes in use. Lacks the large blocks
// that malloc serves straight from mmap (128 KiB and over), which it counts apart.

#include "tests/support/heap_in_use.h"

#include <malloc.h>

namespace qm::test {

std::size_t heapBytesInUse() { return mallinfo2().uordblks; }

}  // namespace qm::test
