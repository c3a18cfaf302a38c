/*
 * Implements the game's Mixer interface over SDL2_mixer, resolved at run time with dlopen so
 * nothing is linked. Opening the audio device may start early on a worker thread and is collected
 * by configureInit, which hands out the single session id 1. Every other call checks that id and
 * open_ first. Waves are files read whole into memory and decoded into chunks, kept in waves_
 * under increasing ids. shutDown halts, frees and closes everything when the session or the object
 * ends.
 */
#include "platform/sdlmixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <type_traits>

#include "text/gamefiles.h"

namespace {

// SDL2_mixer is loaded when sound is first wanted: a silent game never maps the audio stack.
struct SdlApi {
  SDL_bool (*SetHint)(const char*, const char*);
  int (*InitSubSystem)(Uint32);
  void (*QuitSubSystem)(Uint32);
  SDL_RWops* (*RWFromConstMem)(const void*, int);
  int (*OpenAudio)(int, Uint16, int, int);
  void (*CloseAudio)();
  int (*AllocateChannels)(int);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
  int (*FadeInChannelTimed)(int, Mix_Chunk*, int, int, int);
  int (*HaltChannel)(int);
  void (*FreeChunk)(Mix_Chunk*);
};

const SdlApi* Sdl() {
  // Resolved once, on the first call, even across threads (function-local static). If the library
  // or any one symbol is missing, nullptr is kept for good and OpenDevice fails. Methods past the
  // session check call through Sdl() directly, since open_ becomes true only after OpenDevice
  // succeeded with it.
  static const SdlApi* api = [] () -> const SdlApi* {
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static SdlApi a;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      ok = ok && fn;
    };
    get(a.SetHint, "SDL_SetHint");
    get(a.InitSubSystem, "SDL_InitSubSystem");
    get(a.QuitSubSystem, "SDL_QuitSubSystem");
    get(a.RWFromConstMem, "SDL_RWFromConstMem");
    get(a.OpenAudio, "Mix_OpenAudio");
    get(a.CloseAudio, "Mix_CloseAudio");
    get(a.AllocateChannels, "Mix_AllocateChannels");
    get(a.LoadWAV_RW, "Mix_LoadWAV_RW");
    get(a.FadeInChannelTimed, "Mix_FadeInChannelTimed");
    get(a.HaltChannel, "Mix_HaltChannel");
    get(a.FreeChunk, "Mix_FreeChunk");
    return ok ? &a : nullptr;
  }();
  return api;
}

constexpr int kRate = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kStartFadeMs = 4;

bool OpenDevice() {
  const SdlApi* sdl = Sdl();
  if (!sdl) return false;
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and friends stay with the application
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Opens at 44100 Hz, stereo, with 1024-sample buffers. A failed open undoes the subsystem init,
  // so a later attempt starts clean.
  if (sdl->OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// Wave files live in the game folder, whose names may differ in case from what is asked for.
QString ResolveWave(const QString& path) {
  if (QFileInfo::exists(path)) return path;
  const QString p = QDir::fromNativeSeparators(path);
  // An absolute path is resolved from the root, a relative one against an empty base folder.
  if (p.startsWith(u'/')) return gamefiles::resolve(QStringLiteral("/"), p.mid(1));
  return gamefiles::resolve(QString(), p);
}

}  // namespace

SdlMixer::~SdlMixer() {
  // A pending open is collected first, so a device opened on the worker thread is also closed by
  // shutDown.
  if (opening_.valid()) open_ = opening_.get();
  shutDown();
}

void SdlMixer::beginOpen() {
  if (open_ || opening_.valid()) return;
  opening_ = std::async(std::launch::async, OpenDevice);
}

int32_t SdlMixer::configureInit(const ConfigRecord& config) {
  const mixrec::Config c = mixrec::decode(config);
  // The decoded record must be as long as the record passed in and ask for 1 to 8 channels. With
  // no pending open, the device is opened here synchronously; after a failure the next call tries
  // again.
  if (c.size != config.size() || c.channels == 0 || c.channels > kChannels) return 0;
  if (!open_) open_ = opening_.valid() ? opening_.get() : OpenDevice();
  if (!open_) return 0;
  Sdl()->AllocateChannels(kChannels);
  return kSession;
}

int32_t SdlMixer::activate(int32_t mixer, int16_t enable) {
  if (!session(mixer)) return 1;
  active_ = enable != 0;
  // An enable of 0 stops every channel, and play refuses while inactive.
  if (!active_) Sdl()->HaltChannel(-1);
  return 0;
}

int32_t SdlMixer::openWave(int32_t mixer, const QString& path, int32_t, int32_t) {
  if (!session(mixer)) return 0;
  const QString file = ResolveWave(path);
  if (!gamefiles::notARegularFile(file).isEmpty()) return 0;  // a pipe or device would never end
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = f.readAll();
  // The chunk is decoded from this buffer, and LoadWAV_RW closes the reader (second argument 1),
  // so bytes can go when the method ends. Ids start at 1 and are never reused, leaving 0 for
  // failure.
  SDL_RWops* rw = Sdl()->RWFromConstMem(bytes.constData(), int(bytes.size()));
  if (!rw) return 0;
  Mix_Chunk* chunk = Sdl()->LoadWAV_RW(rw, 1);  // decodes into a chunk of its own
  if (!chunk) return 0;
  const int32_t id = ++lastWave_;
  waves_[id] = chunk;
  return id;
}

int32_t SdlMixer::openChannel(int32_t mixer, int32_t channel, int32_t) {
  return session(mixer) && channelOk(channel) ? 0 : 1;
}

int32_t SdlMixer::play(const PlayRecord& params) {
  const mixrec::Play p = mixrec::decode(params);
  if (p.size != params.size() || !session(p.mixer) || !active_ || !channelOk(p.channel)) return 1;
  const auto it = waves_.find(p.wave);
  if (it == waves_.end()) return 1;
  // Repeat counts mean the same here: -1 without end, n plays n more times after the first.
  // A few milliseconds of fade-in keep a start in the middle of a sound wave from clicking.
  const int loops = p.repeats < 0 ? -1 : p.repeats;
  // SDL answers the channel number on success, and the last argument -1 sets no time limit.
  // Example: repeats 1 plays the sound twice.
  return Sdl()->FadeInChannelTimed(p.channel, it->second, loops, kStartFadeMs, -1) == p.channel ? 0 : 1;
}

int32_t SdlMixer::flushChannel(int32_t mixer, int32_t channel, int32_t) {
  if (!session(mixer) || !channelOk(channel)) return 1;
  Sdl()->HaltChannel(channel);
  return 0;
}

int32_t SdlMixer::freeWave(int32_t mixer, int32_t wave) {
  if (!session(mixer)) return 1;
  const auto it = waves_.find(wave);
  if (it == waves_.end()) return 1;
  Sdl()->FreeChunk(it->second);  // halts any channel still playing it
  waves_.erase(it);
  return 0;
}

int32_t SdlMixer::closeSession(int32_t mixer) {
  if (!session(mixer)) return 1;
  shutDown();
  return 0;
}

void SdlMixer::shutDown() {
  if (!open_) return;
  const SdlApi* sdl = Sdl();
  // Channels are halted before their chunks are freed, and audio is closed only after that.
  sdl->HaltChannel(-1);
  for (auto& [id, chunk] : waves_) sdl->FreeChunk(chunk);
  waves_.clear();
  sdl->CloseAudio();
  sdl->QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  active_ = false;
}
