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
