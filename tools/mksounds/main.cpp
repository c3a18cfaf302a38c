// Synthesises the game's music and sound effects from the scores in content/sounds.
// Usage: mksounds OUT_DIR SCORE...   writes OUT_DIR/<score name>.wav for each score
// (16-bit PCM, mono, 44100 Hz) and prints its length, peak, RMS, loudness, DC offset and loop seam.
// A file that clips, carries DC or does not begin and end at rest fails the run.
// mksounds --notes SCORE lists the notes a score plays, for checking it by eye.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "score.h"
#include "synth.h"

namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string NoteName(double midi) {
  static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int m = int(std::lround(midi));
  return std::string(names[((m % 12) + 12) % 12]) + std::to_string(m / 12 - 1);
}

int ListNotes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  try {
    const Score score = ParseScore(path, text.str());
    for (const Event& e : score.events)
      std::printf("bar %3d beat %5.2f  len %5.2f  %-10s %s%s\n", int(e.start / score.beatsPerBar) + 1,
                  std::fmod(e.start, score.beatsPerBar) + 1, e.length, e.inst->name.c_str(), NoteName(e.pitch).c_str(),
                  e.pitchTo != e.pitch ? (">" + NoteName(e.pitchTo)).c_str() : "");
  } catch (const ScoreError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--notes") return ListNotes(argv[2]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: mksounds OUT_DIR SCORE...\n");
    return 2;
  }
  const std::string outDir = argv[1];
  int faults = 0;
  for (int a = 2; a < argc; ++a) {
    const std::string path = argv[a];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", path.c_str());
      ++faults;
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      const Score score = ParseScore(path, text.str());
      const Rendered rendered = Render(score);
      const std::vector<int16_t> pcm = ToPcm(rendered.samples);
      const Measure m = MeasureSamples(pcm, score.loop);
      const std::string name = BaseName(path) + ".wav";
      std::printf("%-12s %6.2f s  peak %6.1f dBFS  RMS %6.1f dBFS  loudness %6.1f LUFS (loudest 400 ms %6.1f)  limited %4.1f dB  DC %+.5f  %s %.5f (99%% of steps below %.5f)\n",
                  name.c_str(), m.seconds, m.peakDb, m.rmsDb, m.lufs, m.momentary, rendered.limitedDb, m.dc,
                  score.loop ? "seam" : "ends", score.loop ? m.seam : std::max(m.edgeStart, m.edgeEnd), m.step99);
      std::string fault;
      if (m.clipped) fault = std::to_string(m.clipped) + " samples at full scale";
      else if (std::fabs(m.dc) > 0.001) fault = "DC offset";
      else if (score.loop && m.seam > m.step99) fault = "the loop jumps where it joins";
      else if (!score.loop && std::max(m.edgeStart, m.edgeEnd) > 0.001) fault = "does not begin and end at rest";
      if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.c_str());
        ++faults;
        continue;
      }
      if (!WriteWav(outDir + "/" + name, pcm)) {
        std::fprintf(stderr, "%s/%s: cannot write\n", outDir.c_str(), name.c_str());
        ++faults;
      }
    } catch (const ScoreError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      ++faults;
    }
  }
  return faults ? 1 : 0;
}
