#pragma once
#include <QString>
#include <array>
#include <cstdint>

// The wave-mixing library as the game sees it: one call per library entry point, handles as
// plain 32-bit numbers, and the two parameter blocks passed as the packed little-endian bytes
// the library reads. Real adapter: SDL2_mixer. Tests: a recorder.
class Mixer {
 public:
  using ConfigRecord = std::array<uint8_t, 10>;
  using PlayRecord = std::array<uint8_t, 24>;

  virtual ~Mixer() = default;
  // Returns a mixer handle, 0 on failure.
  virtual int32_t configureInit(const ConfigRecord& config) = 0;
  // 0 on success, anything else is failure.
  virtual int32_t activate(int32_t mixer, int16_t enable) = 0;
  // Returns a wave handle, 0 when the file cannot be opened.
  virtual int32_t openWave(int32_t mixer, const QString& path, int32_t instance, int32_t flags) = 0;
  virtual int32_t openChannel(int32_t mixer, int32_t channel, int32_t flags) = 0;
  virtual int32_t play(const PlayRecord& params) = 0;
  virtual int32_t flushChannel(int32_t mixer, int32_t channel, int32_t flags) = 0;
  virtual int32_t freeWave(int32_t mixer, int32_t wave) = 0;
  virtual int32_t closeSession(int32_t mixer) = 0;
};

// The two parameter blocks. Built here and only here; decoded by the adapters.
namespace mixrec {

struct Config {
  uint16_t size = 0;
  uint32_t flags = 0;
  uint16_t channels = 0;
  uint16_t samplingRate = 0;
};

struct Play {
  uint16_t size = 0;
  int32_t mixer = 0;
  int32_t channel = 0;
  int32_t wave = 0;
  int32_t window = 0;
  uint32_t flags = 0;
  int16_t repeats = 0;  // 0 once, -1 without end, n: n more times after the first
};

// Size 10, flags 0x00010000 (high word 1), two channels, default sampling rate.
Mixer::ConfigRecord configRecord();
// Size 24, no notification window, flags 0x00050000 (high word 5).
Mixer::PlayRecord playRecord(int32_t mixer, int32_t channel, int32_t wave, int16_t repeats);

Config decode(const Mixer::ConfigRecord& r);
Play decode(const Mixer::PlayRecord& r);

}  // namespace mixrec
