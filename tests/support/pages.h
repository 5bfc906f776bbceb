#pragma once
// Pages for tests that need only some page and can tell two apart.

#include <cstdint>

#include "present/page.h"

namespace qm::test {

// A page whose every pixel has the given colour.
inline Page filled(std::uint8_t colour) {
    Page page;
    page.pixels.fill(colour);
    return page;
}

}  // namespace qm::test
