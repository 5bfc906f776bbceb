#pragma once
// Numbers as the read-out prints them.

#include <string>

namespace qm {

// At most 7 significant digits: " 300", "-1", " .5", " 1.234568E+07".
std::string formatNumber(float value);

}  // namespace qm
