#include "tests/support/heap_in_use.h"

#include <malloc.h>

namespace qm::test {

std::size_t heapBytesInUse() { return mallinfo2().uordblks; }

}  // namespace qm::test
