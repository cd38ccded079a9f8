// The host heap: malloc-backed, null on failure.
#include "host/HeapOperators.h"

#include <cstdlib>

void* OvrexHeapOperators::operator new(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
void* OvrexHeapOperators::operator new[](std::size_t size) noexcept { return std::malloc(size ? size : 1); }
void OvrexHeapOperators::operator delete(void* p) noexcept { std::free(p); }
void OvrexHeapOperators::operator delete[](void* p) noexcept { std::free(p); }
