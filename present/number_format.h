#pragma once

#include <string>

namespace qm {

std::string formatNumber(float value);
// At most 7 significant digits: " 300", "-1", " .5", " 1.234568E+07".

}  // namespace qm
