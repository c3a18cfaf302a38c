#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

constexpr int kRate = 44100;

// Renders the score to finished samples in -1..1: notes, echo, DC removed, level set, peaks
// held under the ceiling. A loop wraps everything that sounds past its end onto its start, so
// that played again and again it has no seam.
struct Rendered {
  std::vector<double> samples;
  double limitedDb = 0;  // how far the loudest peak was pulled down to stay under the ceiling
};
Rendered Render(const Score& score);

struct Measure {
  double seconds = 0;
  double peakDb = -200, rmsDb = -200;
  double lufs = -200;       // K-weighted loudness over the whole file, ungated
  double momentary = -200;  // K-weighted loudness of the loudest 400 ms
  double dc = 0;            // mean sample value, full scale = 1
  double edgeStart = 0;     // |first sample|
  double edgeEnd = 0;       // |last sample|
  double seam = 0;          // loops: |last - first|, the step where the loop joins
  double step99 = 0;        // 99th percentile of the steps between neighbours
  int clipped = 0;          // samples at full scale
};

Measure MeasureSamples(const std::vector<int16_t>& pcm, bool loop);
std::vector<int16_t> ToPcm(const std::vector<double>& x);
bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm);
