/*
 * Checks SdlMixer against SDL_mixer itself on SDL's dummy audio driver. A helper writes a real
 * wave file into a temporary directory. The first test runs one session through its whole life:
 * open the session, load the wave twice, play it on two channels, flush one channel, free a wave,
 * close the session and open a second one. It reads each channel's state straight from
 * Mix_Playing. The second test points SDL at a driver that does not exist and checks that every
 * step of start-up then reports failure.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "media/mixer.h"
#include "platform/sdlmixer.h"

namespace {

// A short 16-bit mono tone as a RIFF wave file.
void WriteTone(const QString& path, int samples) {
  // At 22050 samples per second, 22050 samples give one second of a 440 Hz sine with peak 8000,
  // well inside the int16 range.
  QByteArray pcm;
  for (int i = 0; i < samples; ++i) {
    const auto v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 22050.0));
    // Each sample is appended low byte first, which is the PCM byte order a RIFF wave file uses.
    pcm.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
  }
  auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size counts everything after its own field: "WAVE" (4), the fmt chunk (8 + 16) and
  // the data header (8), so 36 plus the samples. The fmt fields are PCM, mono, 22050 Hz, byte rate
  // 22050 × 2 = 44100, block align 2 and 16 bits.
  QByteArray f = "RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
                 u32(44100) + u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm;
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(f);
}

}  // namespace

TEST(SdlMixer, PlaysTwoChannelsFlushesAndClosesOnTheDummyDriver) {
  // The suite's environment must choose SDL's dummy driver. Otherwise the test stops here instead
  // of failing on a machine without a sound device.
  ASSERT_EQ(qgetenv("SDL_AUDIODRIVER"), QByteArray("dummy"));
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("MCI")));
  WriteTone(dir.filePath(QStringLiteral("MCI/TONE.WAV")), 22050);
  const QString asked = dir.path() + QStringLiteral("/mci/tone.wav");  // matched without case

  SdlMixer m;
  m.beginOpen();
  // A zero handle means the session failed to open, so each later call would be meaningless.
  const int32_t h = m.configureInit(mixrec::configRecord());
  ASSERT_NE(h, 0);
  ASSERT_EQ(m.activate(h, -1), 0);
  const int32_t w1 = m.openWave(h, asked, 0, 0);
  const int32_t w2 = m.openWave(h, asked, 0, 0);
  ASSERT_NE(w1, 0);
  ASSERT_NE(w2, 0);
  // Loading the same file twice gives two separate waves, so freeing one must not disturb the
  // other.
  EXPECT_NE(w1, w2);
  // A missing file is reported as wave handle 0, not as an error code.
  EXPECT_EQ(m.openWave(h, dir.path() + QStringLiteral("/MCI/missing.wav"), 0, 0), 0);
  EXPECT_EQ(m.openChannel(h, 1, 0), 0);
  EXPECT_EQ(m.openChannel(h, 2, 0), 0);

  EXPECT_EQ(m.play(mixrec::playRecord(h, 1, w1, -1)), 0);
  EXPECT_EQ(m.play(mixrec::playRecord(h, 2, w2, 1)), 0);
  // Mixer channel numbers are used directly as SDL_mixer channel numbers, so the library is
  // queried by the same index.
  EXPECT_EQ(Mix_Playing(1), 1);
  EXPECT_EQ(Mix_Playing(2), 1);
  EXPECT_EQ(m.flushChannel(h, 2, 0), 0);
  EXPECT_EQ(Mix_Playing(2), 0);
  EXPECT_EQ(Mix_Playing(1), 1);  // the other channel goes on
  EXPECT_NE(m.play(mixrec::playRecord(h, 2, 0, 0)), 0);  // no wave: nothing plays
  EXPECT_EQ(Mix_Playing(2), 0);

  // Freeing a wave that is still playing also stops its channel. A second free of the same handle
  // is refused.
  EXPECT_EQ(m.freeWave(h, w1), 0);
  EXPECT_EQ(Mix_Playing(1), 0);
  EXPECT_NE(m.freeWave(h, w1), 0);
  EXPECT_EQ(m.closeSession(h), 0);
  // A closed session takes no further calls.
  EXPECT_NE(m.play(mixrec::playRecord(h, 2, w2, 0)), 0);
  EXPECT_EQ(m.openWave(h, asked, 0, 0), 0);

  // And a new one can be opened.
  const int32_t h2 = m.configureInit(mixrec::configRecord());
  ASSERT_NE(h2, 0);
  EXPECT_EQ(m.activate(h2, -1), 0);
  EXPECT_EQ(m.closeSession(h2), 0);
}

TEST(SdlMixer, WithoutADeviceTheStartFailsCleanly) {
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  // With a driver name SDL cannot find, opening the device fails. The rest of the block checks
  // that handle 0 is returned and that activate and close both refuse it.
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  {
    SdlMixer m;
    m.beginOpen();
    const int32_t h = m.configureInit(mixrec::configRecord());
    EXPECT_EQ(h, 0);
    EXPECT_NE(m.activate(h, -1), 0);
    EXPECT_NE(m.closeSession(h), 0);
  }
  // Restores the caller's driver setting so later tests still run on the dummy driver.
  qputenv("SDL_AUDIODRIVER", driver);
}
