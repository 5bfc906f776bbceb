// The heap in use with emscripten's dlmalloc: mallinfo's bytes in use. Lacks
// nothing: dlmalloc serves every block from the one WebAssembly memory.

#include "tests/support/heap_in_use.h"

#include <malloc.h>

namespace qm::test {

std::size_t heapBytesInUse() { return static_cast<std::size_t>(mallinfo().uordblks); }

}  // namespace qm::test
