#pragma once
#include <future>
#include <map>

#include "media/mixer.h"

struct Mix_Chunk;

// The mixer on SDL2_mixer, audio subsystem only. Mixer channel n is SDL channel n (eight of
// them); a wave handle names a decoded chunk. A play starts at once, replacing what the channel
// was playing. Opening the device can take a while: beginOpen() starts it on a worker thread
// and configureInit() waits for the result.
class SdlMixer : public Mixer {
 public:
  SdlMixer() = default;
  ~SdlMixer() override;
  SdlMixer(const SdlMixer&) = delete;
  SdlMixer& operator=(const SdlMixer&) = delete;

  // Call as early as possible (first thing in main); optional.
  void beginOpen();

  int32_t configureInit(const ConfigRecord& config) override;
  int32_t activate(int32_t mixer, int16_t enable) override;
  int32_t openWave(int32_t mixer, const QString& path, int32_t instance, int32_t flags) override;
  int32_t openChannel(int32_t mixer, int32_t channel, int32_t flags) override;
  int32_t play(const PlayRecord& params) override;
  int32_t flushChannel(int32_t mixer, int32_t channel, int32_t flags) override;
  int32_t freeWave(int32_t mixer, int32_t wave) override;
  int32_t closeSession(int32_t mixer) override;

  static constexpr int kChannels = 8;

 private:
  bool session(int32_t mixer) const { return open_ && mixer == kSession && mixer != 0; }
  static bool channelOk(int32_t ch) { return ch >= 0 && ch < kChannels; }
  void shutDown();

  static constexpr int32_t kSession = 1;
  std::future<bool> opening_;
  bool open_ = false;      // the device is open
  bool active_ = false;    // activate() succeeded
  std::map<int32_t, Mix_Chunk*> waves_;
  int32_t lastWave_ = 0;
};
