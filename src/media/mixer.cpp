/*
 * Builds the mixer's two parameter blocks byte by byte in little-endian order at fixed offsets,
 * and reads them back the same way, so the bytes do not depend on the host's byte order.
 * configRecord and playRecord place fixed sizes and flags around the caller's handles. Each decode
 * reverses its layout field by field for the adapters.
 */
#include "media/mixer.h"

#include <cstddef>

namespace mixrec {
namespace {

template <std::size_t N>
void put16(std::array<uint8_t, N>& r, std::size_t at, uint16_t v) {
  // The low byte comes first, so 0x1234 is stored as 0x34 and then 0x12.
  r[at] = uint8_t(v & 0xFF);
  r[at + 1] = uint8_t(v >> 8);
}

template <std::size_t N>
void put32(std::array<uint8_t, N>& r, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) r[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

template <std::size_t N>
uint16_t get16(const std::array<uint8_t, N>& r, std::size_t at) {
  // The high byte is shifted as an int, then the sum is cut back to 16 bits.
  return uint16_t(r[at] | (r[at + 1] << 8));
}

template <std::size_t N>
uint32_t get32(const std::array<uint8_t, N>& r, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(r[at + i]) << (8 * i);
  return v;
}

}  // namespace

Mixer::ConfigRecord configRecord() {
  Mixer::ConfigRecord r{};
  put16(r, 0, 10);
  // 1 << 16 is 0x00010000, a flags word whose high word is 1.
  put32(r, 2, uint32_t(1) << 16);
  put16(r, 6, 2);
  put16(r, 8, 0);
  return r;
}

Mixer::PlayRecord playRecord(int32_t mixer, int32_t channel, int32_t wave, int16_t repeats) {
  Mixer::PlayRecord r{};
  put16(r, 0, 24);
  put32(r, 2, uint32_t(mixer));
  put32(r, 6, uint32_t(channel));
  put32(r, 10, uint32_t(wave));
  put32(r, 14, 0);
  // 5 << 16 is 0x00050000, a flags word whose high word is 5.
  put32(r, 18, uint32_t(5) << 16);
  // A repeat count of -1 is stored as 0xFFFF, and decode casts it back to -1.
  put16(r, 22, uint16_t(repeats));
  return r;
}

Config decode(const Mixer::ConfigRecord& r) {
  Config c;
  c.size = get16(r, 0);
  c.flags = get32(r, 2);
  c.channels = get16(r, 6);
  c.samplingRate = get16(r, 8);
  return c;
}

Play decode(const Mixer::PlayRecord& r) {
  Play p;
  p.size = get16(r, 0);
  // Casting back to int32_t restores handles whose top bit is set as negative numbers.
  p.mixer = int32_t(get32(r, 2));
  p.channel = int32_t(get32(r, 6));
  p.wave = int32_t(get32(r, 10));
  p.window = int32_t(get32(r, 14));
  p.flags = get32(r, 18);
  p.repeats = int16_t(get16(r, 22));
  return p;
}

}  // namespace mixrec
