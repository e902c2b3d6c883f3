// SHA-256 of a byte range, as lowercase hex; used to compare frames with references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace newyear::testing {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

}  // namespace newyear::testing
