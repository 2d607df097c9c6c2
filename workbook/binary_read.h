// Little-endian integers and doubles from bytes that the caller has checked are there.
#pragma once

#include <cstdint>
#include <cstring>

namespace acctsort::workbook {

inline uint16_t U16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1])
                                                                      << 8);
}
inline uint32_t U32(const char* p) {
  return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}
inline uint64_t U64(const char* p) {
  return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32;
}
inline double F64(const char* p) {
  const uint64_t bits = U64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace acctsort::workbook
