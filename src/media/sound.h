#pragma once
#include <QString>

struct Game;

// Music on channel 1, effects and the battle warning on channel 2. With `soundOff` set every
// call does nothing.
bool InitSound(Game& g);
void LoadChannel(Game& g, const QString& path, int ch);
void PlayChannel(Game& g, int ch, int repeats);  // 0 once, -1 endless, n: n more times
void FlushChannel(Game& g, int ch);
void CloseSound(Game& g);
void PlayEffect(Game& g, const QString& name);
void PlayFootstep(Game& g);
// Music for the map just shown at game start, and the rule of every later map entry.
void StartGameMusic(Game& g);
void StartMapMusic(Game& g);

// Start-up: opens the mixer and starts the title music; on failure the game runs silent after
// one message (no message with `noSoundMessage`, which also leaves the mixer untouched).
void StartSound(Game& g);
// The main window was minimised (music stops) or restored (music again, endless).
void OnMainWindowResized(Game& g, bool minimised);
// A battle silences the map music; its end plays the piece again with a repeat count of 1.
void StopMusicForBattle(Game& g);
void ResumeMusicAfterBattle(Game& g);
// The battle's time warning: repeats on channel 2 until the next effect or a flush.
void PlayWarning(Game& g);

// Music band of a map id: 1 below 300, 2 for 301..399, 3 for 401..499, 4 above 500;
// 0 for 300, 400 and 500, which belong to none.
int MusicBand(const QString& mapId);
