#include "media/sound.h"

#include "shell/game.h"

// Silent stand-ins until the mixer is wired in.
bool InitSound(Game&) { return false; }
void LoadChannel(Game&, const QString&, int) {}
void PlayChannel(Game&, int, int) {}
void FlushChannel(Game&, int) {}
void CloseSound(Game&) {}
void PlayEffect(Game& g, const QString& name) { g.st.lastEffect = name; }
void PlayFootstep(Game&) {}
void StartGameMusic(Game& g) { g.st.lastMusicMapId = g.st.mapId; }
void StartMapMusic(Game& g) { g.st.lastMusicMapId = g.st.mapId; }
