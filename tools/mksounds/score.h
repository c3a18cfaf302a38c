// A score: instruments, voices of notes, and how the result is finished (loop, level, echo).
// The text format is described in content/sounds/README.md.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

enum class Wave { Sine, Triangle, Square, Saw, Noise, Fm };

struct Instrument {
  std::string name;
  Wave wave = Wave::Triangle;
  double duty = 0.5;               // square: high part of the cycle
  double ratio = 1.0;              // fm: modulator / carrier frequency
  double index = 0.0;              // fm: modulation index at the onset
  double indexDecay = 0.0;         // fm: time constant of the index (0 = steady)
  double attack = 0.005, decay = 0.2, sustain = 0.8, release = 0.08;  // seconds, level
  bool oneShot = false;            // plays attack + decay whatever the note length
  double vibRate = 0.0, vibCents = 0.0, vibDelay = 0.0;
  double lowpass = 0.0, highpass = 0.0;  // Hz, 0 = off
  double bandQ = 0.0;              // noise: band-pass around the note's pitch
  double drop = 0.0, dropTime = 0.05;    // pitch starts `drop` semitones higher, falls off
  double detune = 0.0;             // cents between two oscillators
  double gain = 1.0;
  double note = 0.0;               // pitch (midi) when played by name
};

struct Chord {
  int root = 0;                    // pitch class
  int bass = 0;                    // pitch class of the lowest note
  std::vector<int> intervals;      // from the root, first three are root, third, fifth
};

struct Event {
  double start = 0.0, length = 0.0;  // beats
  double pitch = 0.0, pitchTo = 0.0; // midi (fractional allowed); glide from pitch to pitchTo
  const Instrument* inst = nullptr;
  double amp = 1.0;
  double echo = 0.0;
  double gate = 1.0;               // part of the length held before the release
};

enum class LevelKind { Peak, Rms, Loudness, Momentary };

struct Score {
  std::string file;
  double tempo = 120.0;            // quarter notes per minute
  double beatsPerBar = 4.0;
  int bars = 0;                    // loops: the exact length
  bool loop = false;
  double swing = 0.5;              // where the off-beat eighth falls within the beat
  LevelKind levelKind = LevelKind::Peak;
  double level = -6.0;             // dBFS peak or RMS, or LUFS (whole file or loudest 400 ms)
  double ceiling = -1.0;           // dBFS: highest peak allowed
  double echoDelay = 0.0, echoFeedback = 0.0, echoDamp = 3000.0;
  double tail = 0.05;              // seconds of silence after the last sound (effects)
  std::vector<std::unique_ptr<Instrument>> instruments;
  std::vector<std::pair<double, Chord>> chords;  // start beat, chord
  std::vector<Event> events;

  double seconds(double beats) const;  // with swing
  double lengthBeats() const { return bars * beatsPerBar; }
};

struct ScoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a score; faults raise ScoreError with "file:line: message".
Score ParseScore(const std::string& file, const std::string& text);
// Chord symbols such as "G", "F#m7", "D/F#", "Bbmaj7", "E7sus4".
Chord ParseChord(const std::string& symbol);
// "C4" = 60, "F#5" = 78, "Bb3" = 58.
bool ParsePitch(const std::string& text, double* midi);
