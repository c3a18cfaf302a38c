/*
 * Tests the game's sound layer against a RecordingMixer, which writes each mixer call as a text
 * line. take() returns the lines logged since the last take and empties the log. The recording
 * mixer gives the session handle 7 and numbers the waves it loads 1, 2, 3 in order, so the
 * expected lines can be written out exactly. The tests cover the packed records, start-up,
 * effects, the warning, map music bands, battle and minimise handling, footsteps, closing, and the
 * silent state after a failed start.
 */
#include <gtest/gtest.h>

#include "../support/recording_mixer.h"
#include "../support/scripted_dialogs.h"
#include "media/mixer.h"
#include "media/sound.h"
#include "shell/game.h"

namespace {

// The only message box text the start-up failures below are expected to show.
const QString kNoSound = QStringLiteral("ＴＡＬＯＲＩＸ|サウンドは使用できません");

// A game whose sound was started through a recording mixer; the start-up calls are dropped
// from the log unless a test looks at them.
struct SoundGame {
  RecordingMixer mixer;
  ScriptedDialogs dialogs;
  Game g;
  // Pass start = false to see or vary the start-up calls. The footstep phase and travel mode set
  // here are the state FootstepsAlternateOffFootAndAreOneSoundOnFoot starts from.
  explicit SoundGame(bool start = true) {
    g.mixer = &mixer;
    g.dialogs = &dialogs;
    g.st.soundDir = QStringLiteral("MCI/");
    g.st.footstepPhase = 1;
    g.st.travelMode = 1;
    if (start) {
      StartSound(g);
      mixer.take();
    }
  }
};

QString Play(int ch, int wave, int repeats) {
  // Builds the logged form of a play record: record size 24, mixer 7, channel, wave, notification
  // window 0, flags 0x00050000 and repeats.
  return QStringLiteral("play(24,7,%1,%2,0,0x00050000,%3)").arg(ch).arg(wave).arg(repeats);
}
QString Open(const QString& file, int wave) {
  return QStringLiteral("openWave(7,\"MCI/%1\",0,0)=%2").arg(file).arg(wave);
}
QString Flush(int ch) { return QStringLiteral("flushChannel(7,%1,0)").arg(ch); }
QString Free(int wave) { return QStringLiteral("freeWave(7,%1)").arg(wave); }
QString Chan(int ch) { return QStringLiteral("openChannel(7,%1,0)").arg(ch); }

}  // namespace

// Records are compared byte by byte, so both the field order and the little-endian layout are
// fixed here. Repeats -1 is stored as 0xFF 0xFF and decodes back to -1, and a positive count
// decodes unchanged.
TEST(MixerRecords, PackedLittleEndianAsTheLibraryReadsThem) {
  const Mixer::ConfigRecord c = mixrec::configRecord();
  const Mixer::ConfigRecord wantC = {10, 0, 0, 0, 1, 0, 2, 0, 0, 0};
  EXPECT_EQ(c, wantC);

  const Mixer::PlayRecord p = mixrec::playRecord(0x01020304, 2, 0x0A0B0C0D, -1);
  const Mixer::PlayRecord wantP = {24, 0,                        // size
                                   0x04, 0x03, 0x02, 0x01,       // mixer
                                   2, 0, 0, 0,                   // channel
                                   0x0D, 0x0C, 0x0B, 0x0A,       // wave
                                   0, 0, 0, 0,                   // notification window
                                   0, 0, 5, 0,                   // flags: high word 5
                                   0xFF, 0xFF};                  // repeats -1
  EXPECT_EQ(p, wantP);
  const mixrec::Play d = mixrec::decode(p);
  EXPECT_EQ(d.mixer, 0x01020304);
  EXPECT_EQ(d.wave, 0x0A0B0C0D);
  EXPECT_EQ(d.repeats, -1);
  EXPECT_EQ(mixrec::decode(mixrec::playRecord(1, 1, 1, 1)).repeats, 1);
}

TEST(Sound, StartUpOpensTheMixerAndLoopsTheTitleMusic) {
  SoundGame s(false);
  StartSound(s.g);
  EXPECT_EQ(s.mixer.take(), QStringList({"configureInit(10,0x00010000,2,0)=7", "activate(7,-1)=0",
                                         Open("open.wav", 1), Chan(1), Play(1, 1, -1)}));
  EXPECT_FALSE(s.g.st.soundOff);
  EXPECT_TRUE(s.dialogs.boxes.empty());
  // channelWaves is indexed by channel. Slot 0 is unused and channel 1 holds wave 1, the title
  // music.
  EXPECT_EQ(s.g.st.channelWaves, std::vector<int32>({0, 1}));
  EXPECT_EQ(s.g.st.nextChannel, 1);
}

TEST(Sound, EffectsOnChannelTwo) {
  SoundGame s;
  PlayEffect(s.g, QStringLiteral("16"));
  EXPECT_EQ(s.mixer.take(), QStringList({Open("16.wav", 2), Chan(2), Play(2, 2, 0)}));

  // A different effect cuts off the one before: flush and free it, then load and play.
  PlayEffect(s.g, QStringLiteral("3"));
  // Each load opens the channel again before playing. Waves count on: 1 is the title, 2 is "16"
  // and 3 is "3".
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(2), Free(2), Open("3.wav", 3), Chan(2), Play(2, 3, 0)}));

  // The same effect again is handed over as it is, without a reload or a flush.
  PlayEffect(s.g, QStringLiteral("3"));
  EXPECT_EQ(s.mixer.take(), QStringList({Play(2, 3, 0)}));
  EXPECT_EQ(s.g.st.lastEffect, QStringLiteral("3"));
  EXPECT_EQ(s.g.st.channelWaves, std::vector<int32>({0, 1, 3}));
}

TEST(Sound, WarningRepeatsUntilTheNextEffectCutsItOff) {
  SoundGame s;
  PlayEffect(s.g, QStringLiteral("6"));
  s.mixer.take();
  PlayWarning(s.g);
  // The warning loops with repeats -1. lastEffect holds its full path, so no bare effect name ever
  // matches it, and the next effect always reloads.
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(2), Free(2), Open("warning.wav", 3), Chan(2), Play(2, 3, -1)}));
  EXPECT_EQ(s.g.st.lastEffect, QStringLiteral("MCI/warning.wav"));
  // Even the effect that was loaded before the warning is loaded anew, which stops the warning.
  PlayEffect(s.g, QStringLiteral("6"));
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(2), Free(3), Open("6.wav", 4), Chan(2), Play(2, 4, 0)}));
}

TEST(Sound, MapMusicChangesOnlyBetweenBands) {
  SoundGame s;
  struct Step {
    const char* mapId;
    QStringList calls;  // after the entry; the wave numbers count on from the title music's 1
  };
  s.g.st.mapId = QStringLiteral("250");
  StartGameMusic(s.g);
  // Map 250 is in band 1, so the title wave 1 is flushed and freed, and fbgm becomes wave 2.
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(1), Free(1), Open("fbgm.wav", 2), Chan(1), Play(1, 2, -1)}));
  // Maps 300, 400 and 500 are in no band and keep the current music. 350 and 320 share band 2 with
  // 301, so they change nothing. A band change logs two flushes of channel 1 before the free.
  const Step steps[] = {
      {"300", {}},  // in no band: fbgm goes on
      {"301", {Flush(1), Flush(1), Free(2), Open("vbgm.wav", 3), Chan(1), Play(1, 3, -1)}},
      {"350", {}},
      {"320", {}},
      {"400", {}},
      {"420", {Flush(1), Flush(1), Free(3), Open("hbgm.wav", 4), Chan(1), Play(1, 4, -1)}},
      {"500", {}},
      {"501", {Flush(1), Flush(1), Free(4), Open("dbgm.wav", 5), Chan(1), Play(1, 5, -1)}},
      {"12", {Flush(1), Flush(1), Free(5), Open("fbgm.wav", 6), Chan(1), Play(1, 6, -1)}},
  };
  for (const Step& st : steps) {
    s.g.st.mapId = QString::fromLatin1(st.mapId);
    StartMapMusic(s.g);
    EXPECT_EQ(s.mixer.take(), st.calls) << st.mapId;
    // The last map id is recorded even when no call is made.
    EXPECT_EQ(s.g.st.lastMusicMapId, s.g.st.mapId);
  }
}

TEST(Sound, GameStartInNoBandReplaysTheTitleMusic) {
  SoundGame s;
  s.g.st.mapId = QStringLiteral("400");
  StartGameMusic(s.g);
  // With no band at game start, the title music still loaded as wave 1 is simply played again,
  // without a reload.
  EXPECT_EQ(s.mixer.take(), QStringList({Play(1, 1, -1)}));
  EXPECT_EQ(s.g.st.lastMusicMapId, QStringLiteral("400"));
}

TEST(Sound, BandsOfMapIds) {
  // Exact hundreds from 300 on are in no band, an empty id counts as band 1, ids above 500 stay in
  // band 4, and a leading space does not change the band.
  const std::pair<const char*, int> cases[] = {{"1", 1},   {"299", 1}, {"300", 0}, {"301", 2}, {"399", 2},
                                               {"400", 0}, {"401", 3}, {"499", 3}, {"500", 0}, {"501", 4},
                                               {"9999", 4}, {"", 1},   {" 305", 2}};
  for (const auto& [id, band] : cases) EXPECT_EQ(MusicBand(QString::fromLatin1(id)), band) << id;
}

TEST(Sound, BattleMinimiseAndRestore) {
  SoundGame s;
  StopMusicForBattle(s.g);
  ResumeMusicAfterBattle(s.g);
  OnMainWindowResized(s.g, true);
  OnMainWindowResized(s.g, false);
  // The four calls leave two flush-and-play pairs on channel 1: the first replays the title wave
  // once (repeats 1), the second loops it.
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(1), Play(1, 1, 1), Flush(1), Play(1, 1, -1)}));
}

TEST(Sound, FootstepsAlternateOffFootAndAreOneSoundOnFoot) {
  SoundGame s;
  QStringList heard;
  auto step = [&] {
    PlayFootstep(s.g);
    heard << s.g.st.lastEffect;
  };
  step();
  step();
  step();
  s.g.st.travelMode = 2;
  step();
  step();
  step();
  // On travel mode 1 every step plays "18". On mode 2 steps alternate 11 and 9. The loads are "18"
  // once, then 11, 9 and 11, which makes four.
  EXPECT_EQ(heard, QStringList({"18", "18", "18", "11", "9", "11"}));
  // "18" was loaded once; each change to 9 or 11 reloads.
  EXPECT_EQ(s.mixer.take().filter(QStringLiteral("openWave")).size(), 4);

  // Phase 0 makes no call and is left as it is.
  s.g.st.footstepPhase = 0;  // not a phase: no sound
  PlayFootstep(s.g);
  EXPECT_TRUE(s.mixer.take().isEmpty());
  EXPECT_EQ(s.g.st.footstepPhase, 0);
}

TEST(Sound, CloseFreesEveryLoadedWave) {
  SoundGame s;
  PlayEffect(s.g, QStringLiteral("7"));
  s.mixer.take();
  CloseSound(s.g);
  // Closing flushes and frees channel by channel in order, then closes the session and clears the
  // handle. After that, effects and a second close make no calls at all.
  EXPECT_EQ(s.mixer.take(), QStringList({Flush(1), Free(1), Flush(2), Free(2), "closeSession(7)"}));
  EXPECT_EQ(s.g.st.mixerHandle, 0);
  PlayEffect(s.g, QStringLiteral("7"));
  CloseSound(s.g);
  EXPECT_TRUE(s.mixer.take().isEmpty());
}

TEST(Sound, FailedStartIsSilentAfterOneMessage) {
  struct Case {
    const char* what;
    int32_t handle;
    int32_t activate;
    bool noMixer;
    bool noSoundOption;
    QStringList startCalls;
    int messages;
  };
  // A failed activate closes the session it opened. Handle 0 needs no close. A null mixer makes no
  // call. noSoundMessage suppresses the message box.
  const Case cases[] = {
      {"activate fails", 7, 1, false, false,
       {"configureInit(10,0x00010000,2,0)=7", "activate(7,-1)=1", "closeSession(7)"}, 1},
      {"no handle", 0, 0, false, false, {"configureInit(10,0x00010000,2,0)=0"}, 1},
      {"no mixer at all", 7, 0, true, false, {}, 1},
      {"--no-sound", 7, 0, false, true, {}, 0},
  };
  for (const Case& c : cases) {
    SoundGame s(false);
    s.mixer.handle = c.handle;
    s.mixer.activateResult = c.activate;
    if (c.noMixer) s.g.mixer = nullptr;
    s.g.noSoundMessage = c.noSoundOption;
    StartSound(s.g);
    EXPECT_EQ(s.mixer.take(), c.startCalls) << c.what;
    EXPECT_TRUE(s.g.st.soundOff) << c.what;
    EXPECT_EQ(s.g.st.mixerHandle, 0) << c.what;

    // Everything after start-up, including a second try, stays silent.
    EXPECT_FALSE(InitSound(s.g));
    s.g.st.mapId = QStringLiteral("301");
    StartGameMusic(s.g);
    s.g.st.mapId = QStringLiteral("420");
    StartMapMusic(s.g);
    PlayEffect(s.g, QStringLiteral("16"));
    PlayWarning(s.g);
    PlayFootstep(s.g);
    StopMusicForBattle(s.g);
    ResumeMusicAfterBattle(s.g);
    OnMainWindowResized(s.g, true);
    OnMainWindowResized(s.g, false);
    LoadChannel(s.g, QStringLiteral("MCI/x.wav"), 3);
    PlayChannel(s.g, 1, -1);
    FlushChannel(s.g, 1);
    CloseSound(s.g);
    EXPECT_TRUE(s.mixer.take().isEmpty()) << c.what;
    EXPECT_EQ(s.dialogs.boxes, std::vector<QString>(std::size_t(c.messages), kNoSound)) << c.what;
    // Map changes are still recorded while silent, so the last id, 420, is kept.
    EXPECT_EQ(s.g.st.lastMusicMapId, QStringLiteral("420")) << c.what;
  }
}
