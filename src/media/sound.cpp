/*
 * Drives the game's music and sound effects through the mixer held by Game, keeping its state in
 * g.st: the session handle, and one wave handle per channel in channelWaves. InitSound opens and
 * activates a session. LoadChannel then swaps a decoded wave into a channel, PlayChannel starts
 * it, and CloseSound frees every loaded wave before closing. Music sits on channel 1 and is chosen
 * by a map's band; effects share channel 2, where lastEffect lets a repeated effect skip the
 * reload. Loading, playing, flushing and closing are skipped while Active is false.
 */
#include "media/sound.h"

#include "media/mixer.h"
#include "shell/game.h"
#include "text/textutil.h"

namespace {

constexpr int kMusic = 1;
constexpr int kEffects = 2;

// True while a mixer session is open and sound was not given up.
bool Active(const Game& g) { return !g.st.soundOff && g.mixer && g.st.mixerHandle != 0; }

const char* const kBandFiles[] = {"", "fbgm.wav", "vbgm.wav", "hbgm.wav", "dbgm.wav"};

void LoadBandMusic(Game& g, int band) {
  LoadChannel(g, g.st.soundDir + QLatin1String(kBandFiles[band]), kMusic);
  PlayChannel(g, kMusic, -1);
}

}  // namespace

// Bands come from the id's numeric value: "350" gives 2 and "120" gives 1, while the exact
// hundreds fall through every test to 0.
int MusicBand(const QString& mapId) {
  const long long n = NumericValue(mapId);
  if (n < 300) return 1;
  if (n > 300 && n < 400) return 2;
  if (n > 400 && n < 500) return 3;
  if (n > 500) return 4;
  return 0;
}

bool InitSound(Game& g) {
  GameState& s = g.st;
  if (s.soundOff) return false;
  s.nextChannel = 0;
  s.channelWaves.assign(1, 0);
  // The handle is 0 when no mixer exists or configureInit refuses, and Active treats that as no
  // sound.
  s.mixerHandle = g.mixer ? g.mixer->configureInit(mixrec::configRecord()) : 0;
  // No handle means nothing to activate or close.
  const int32_t a = s.mixerHandle ? g.mixer->activate(s.mixerHandle, -1) : -1;
  // Activation answers 0 on success. Any other value, including -1 for a missing handle, falls to
  // the message and cleanup below. Zeroing mixerHandle after closeSession keeps every later call
  // inactive.
  if (a == 0) return true;
  if (g.dialogs && !g.noSoundMessage)
    g.dialogs->messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), QStringLiteral("サウンドは使用できません"));
  if (s.mixerHandle) g.mixer->closeSession(s.mixerHandle);
  s.mixerHandle = 0;
  return false;
}

void LoadChannel(Game& g, const QString& path, int ch) {
  if (!Active(g) || ch < 0) return;
  GameState& s = g.st;
  // Growing the table keeps channelWaves[ch] a valid index; new slots hold 0, meaning no wave.
  if (std::size_t(ch) >= s.channelWaves.size()) {
    s.channelWaves.resize(std::size_t(ch) + 1, 0);
    s.nextChannel = ch;
  }
  // An old wave is stopped before it is freed, and its slot is cleared at once, so the slot never
  // names a freed wave.
  if (s.channelWaves[ch] != 0) {
    FlushChannel(g, ch);
    g.mixer->freeWave(s.mixerHandle, s.channelWaves[ch]);
    s.channelWaves[ch] = 0;
  }
  s.channelWaves[ch] = g.mixer->openWave(s.mixerHandle, path, 0, 0);
  g.mixer->openChannel(s.mixerHandle, ch, 0);
}

void PlayChannel(Game& g, int ch, int repeats) {
  if (!Active(g) || ch < 0 || std::size_t(ch) >= g.st.channelWaves.size()) return;
  g.mixer->play(mixrec::playRecord(g.st.mixerHandle, ch, g.st.channelWaves[ch], int16_t(repeats)));
}

void FlushChannel(Game& g, int ch) {
  if (!Active(g)) return;
  g.mixer->flushChannel(g.st.mixerHandle, ch, 0);
}

void CloseSound(Game& g) {
  if (!Active(g)) return;
  GameState& s = g.st;
  for (std::size_t ch = 0; ch < s.channelWaves.size(); ++ch) {
    if (s.channelWaves[ch] == 0) continue;
    FlushChannel(g, int(ch));
    g.mixer->freeWave(s.mixerHandle, s.channelWaves[ch]);
    s.channelWaves[ch] = 0;
  }
  g.mixer->closeSession(s.mixerHandle);
  s.mixerHandle = 0;
}

void PlayEffect(Game& g, const QString& name) {
  // The same effect is still loaded: hand it to the mixer again without a reload.
  if (name != g.st.lastEffect) LoadChannel(g, g.st.soundDir + name + QStringLiteral(".wav"), kEffects);
  PlayChannel(g, kEffects, 0);
  g.st.lastEffect = name;
}

void PlayFootstep(Game& g) {
  GameState& s = g.st;
  const bool onFoot = s.travelMode == 1;
  QString name;
  int16 next;
  // Phases 1 and 2 alternate between two step sounds; on foot (travelMode 1) both are the same
  // effect. Any other phase plays nothing and stays as it is.
  if (s.footstepPhase == 1) {
    name = onFoot ? QStringLiteral("18") : QStringLiteral("9");
    next = 2;
  } else if (s.footstepPhase == 2) {
    name = onFoot ? QStringLiteral("18") : QStringLiteral("11");
    next = 1;
  } else {
    return;
  }
  PlayEffect(g, name);
  s.footstepPhase = next;
}

void StartGameMusic(Game& g) {
  const int band = MusicBand(g.st.mapId);
  if (band != 0) LoadBandMusic(g, band);
  else PlayChannel(g, kMusic, -1);  // whatever channel 1 holds: the title music
  g.st.lastMusicMapId = g.st.mapId;
}

void StartMapMusic(Game& g) {
  const int was = MusicBand(g.st.lastMusicMapId);
  const int now = MusicBand(g.st.mapId);
  // Only a change to another nonzero band reloads. Moving from "120" to "310" switches band 1 to
  // 2, while entering "300" (band 0) leaves the current music playing.
  if (now != 0 && now != was) {
    FlushChannel(g, kMusic);
    LoadBandMusic(g, now);
  }
  g.st.lastMusicMapId = g.st.mapId;
}

void StartSound(Game& g) {
  if (g.noSoundMessage) {
    g.st.soundOff = kTrue;
    return;
  }
  if (InitSound(g)) {
    LoadChannel(g, g.st.soundDir + QStringLiteral("open.wav"), kMusic);
    PlayChannel(g, kMusic, -1);
  } else {
    g.st.soundOff = kTrue;
  }
}

void OnMainWindowResized(Game& g, bool minimised) {
  if (minimised) FlushChannel(g, kMusic);
  else PlayChannel(g, kMusic, -1);
}

void StopMusicForBattle(Game& g) { FlushChannel(g, kMusic); }

void ResumeMusicAfterBattle(Game& g) { PlayChannel(g, kMusic, 1); }

void PlayWarning(Game& g) {
  const QString path = g.st.soundDir + QStringLiteral("warning.wav");
  LoadChannel(g, path, kEffects);
  PlayChannel(g, kEffects, -1);
  // Stored as a path, never equal to an effect number: the next effect reloads and so stops it.
  g.st.lastEffect = path;
}
