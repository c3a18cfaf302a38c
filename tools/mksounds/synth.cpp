/*
 * Turns a parsed Score into mono samples, then into 16-bit PCM, measurements and a WAV file.
 * Render sizes the buffer, adds each event into a dry buffer and an echo send through RenderEvent,
 * then runs Echo and DcBlock, scales to the requested level and limits peaks above the ceiling.
 * For a loop, the buffer is exactly the bars' length. Notes past its end wrap onto its start, and
 * the echo, the DC filter and the limiter treat it as circular so that the seam matches. ToPcm,
 * MeasureSamples and WriteWav work on the finished samples.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Equal temperament around midi 69 = 440 Hz, so midi 81 gives 880 Hz; FromDb(-6) is about 0.501.
double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
double FromDb(double db) { return std::pow(10.0, db / 20.0); }

// Two-pole state-variable filter (trapezoidal), low-, band- and high-pass at once.
struct Svf {
  double ic1 = 0, ic2 = 0, k = 1.414, a1 = 0, a2 = 0, a3 = 0;
  void set(double hz, double q) {
    // The clamp keeps the tangent finite, because 0.45 of the rate keeps its argument below pi/2.
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    const double g = std::tan(kPi * hz / kRate);
    // Damping is 1/q, so the 0.707 used for plain low- and high-pass gives about 1.414.
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  double low = 0, band = 0, high = 0;
  // ic1 and ic2 are the two integrator states, updated trapezoidally. After each call, low, band
  // and high all hold this sample's outputs.
  void step(double x) {
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

// Softens the steps of square and saw waves so that their overtones do not fold back.
double Blep(double t, double dt) {
  // t is the phase in [0,1) and dt the phase step per sample. Just after the jump, the correction
  // rises from -1 at t = 0 to 0 at t = dt. Just before it, the correction rises from 0 to 1, for
  // example 0.25 at t = 1 - dt/2.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Noise {
  uint64_t s;
  // Each event passes its own seed, so the noise notes each play a different sequence.
  explicit Noise(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top 53 bits give a value in [0,1), which is mapped to [-1,1).
    return double(s >> 11) / double(1ull << 53) * 2.0 - 1.0;
  }
};

struct Osc {
  // phase is the carrier's position in its cycle. mod is the FM modulator's phase, advancing ratio
  // times as fast.
  double phase = 0, mod = 0;
  double step(const Instrument& in, double hz, double fmIndex) {
    // Capping the step below half a cycle keeps each Blep window inside one cycle and lets one
    // subtraction wrap the phase.
    const double dt = std::min(hz / kRate, 0.49);
    double v = 0;
    switch (in.wave) {
      case Wave::Sine: v = std::sin(2 * kPi * phase); break;
      case Wave::Triangle: {
        // The quarter-cycle shift starts the triangle at 0 going up: phase 0 gives u = 0.25 and v
        // = 0.
        const double u = std::fmod(phase + 0.25, 1.0);
        v = 4.0 * std::fabs(u - 0.5) - 1.0;
        break;
      }
      case Wave::Square: {
        const double d = in.duty;
        v = phase < d ? 1.0 : -1.0;
        // One correction covers the rising step at phase 0. The other covers the falling step at
        // phase d, shifted so that it looks like phase 0.
        v += Blep(phase, dt) - Blep(std::fmod(phase + 1.0 - d, 1.0), dt);
        // A ±1 pulse with duty d averages 2d - 1, so d = 0.25 averages -0.5, which this line
        // removes.
        v -= 2.0 * d - 1.0;  // no DC whatever the duty
        break;
      }
      case Wave::Saw: v = 2.0 * phase - 1.0 - Blep(phase, dt); break;
      case Wave::Fm: v = std::sin(2 * kPi * phase + fmIndex * std::sin(2 * kPi * mod)); break;
      case Wave::Noise: break;
    }
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    mod += dt * in.ratio;
    // dt times ratio can exceed a whole cycle, so floor is needed here, not a single subtraction.
    if (mod >= 1.0) mod -= std::floor(mod);
    return v;
  }
};

struct Timing {
  long start = 0;   // first sample
  long count = 0;   // samples including the release
  double gate = 0;  // seconds held
};

// Beats go through seconds(), so swing moves note starts and lengths. For example, 0.5 s with gate
// 0.5 and release 0.08 holds 0.25 s and spans 0.33 s of samples. A oneShot instead holds for
// attack + decay, and every note holds at least 2 ms.
Timing TimeOf(const Score& sc, const Event& e) {
  const Instrument& in = *e.inst;
  const double t0 = sc.seconds(e.start);
  const double t1 = sc.seconds(e.start + e.length);
  Timing t;
  t.gate = in.oneShot ? in.attack + in.decay : std::max((t1 - t0) * e.gate, 0.002);
  t.start = long(std::lround(t0 * kRate));
  t.count = long(std::ceil((t.gate + in.release) * kRate));
  return t;
}

double Envelope(const Instrument& in, double t) {
  // The attack is a linear rise to 1. After it, the level falls exponentially to sustain, and
  // after `decay` seconds only exp(-5), about 0.7%, of the fall remains.
  if (t < in.attack) return t / in.attack;
  return in.sustain + (1.0 - in.sustain) * std::exp(-5.0 * (t - in.attack) / std::max(in.decay, 1e-4));
}

// Adds one note into `dry` and its echo share into `send`; `wrap` > 0 folds samples past the
// end of a loop onto its start.
void RenderEvent(const Score& sc, const Event& e, uint64_t seed, std::vector<double>& dry,
                 std::vector<double>& send, std::size_t wrap) {
  const Instrument& in = *e.inst;
  const Timing tm = TimeOf(sc, e);
  // The release starts from the level reached at the end of the hold, so the envelope has no jump.
  const double gateLevel = Envelope(in, tm.gate);
  Osc a, b;
  b.phase = 0.37;  // the detuned twin starts elsewhere in its cycle
  Noise noise(seed);
  Svf band, lp, hp;
  if (in.lowpass > 0) lp.set(in.lowpass, 0.707);
  if (in.highpass > 0) hp.set(in.highpass, 0.707);
  // The two oscillators sit half the detune above and below the pitch: detune 10 puts them at +5
  // and -5 cents.
  const double twin = in.detune > 0 ? std::pow(2.0, in.detune / 2400.0) : 1.0;
  for (long i = 0; i < tm.count; ++i) {
    const double t = double(i) / kRate;
    // g runs from 0 to 1 over the held part, so a glide reaches pitchTo when the release begins.
    const double g = std::min(t / tm.gate, 1.0);
    double semis = e.pitch + (e.pitchTo - e.pitch) * g;
    if (in.drop != 0) semis += in.drop * std::exp(-t / std::max(in.dropTime, 1e-4));
    if (in.vibCents > 0 && t > in.vibDelay) {
      // The vibrato depth fades in over 0.25 s after vibDelay.
      const double ramp = std::min((t - in.vibDelay) / 0.25, 1.0);
      semis += ramp * in.vibCents / 100.0 * std::sin(2 * kPi * in.vibRate * (t - in.vibDelay));
    }
    const double hz = Hz(semis);
    double v;
    if (in.wave == Wave::Noise) {
      v = noise.next();
      if (in.bandQ > 0) {
        // The band-pass is retuned every sample because the pitch may glide, drop or wobble.
        band.set(hz, in.bandQ);
        band.step(v);
        v = band.band;
      }
    } else {
      // With indexDecay > 0, the FM index falls from `index` by a factor of e every indexDecay
      // seconds.
      const double fmIndex = in.index * (in.indexDecay > 0 ? std::exp(-t / in.indexDecay) : 1.0);
      if (in.detune > 0) v = 0.5 * (a.step(in, hz / twin, fmIndex) + b.step(in, hz * twin, fmIndex));
      else v = a.step(in, hz, fmIndex);
    }
    if (in.lowpass > 0) {
      lp.step(v);
      v = lp.low;
    }
    if (in.highpass > 0) {
      hp.step(v);
      v = hp.high;
    }
    double env;
    if (t < tm.gate) {
      env = Envelope(in, t);
    } else {
      // The release fades quadratically from gateLevel to 0 over `release` seconds.
      const double x = std::min((t - tm.gate) / in.release, 1.0);
      env = gateLevel * (1.0 - x) * (1.0 - x);
    }
    v *= env * e.amp * in.gain;
    std::size_t at = std::size_t(tm.start + i);
    // For a loop, sample n + 5 lands on sample 5. Otherwise, samples past the buffer are skipped.
    if (wrap) at %= wrap;
    if (at >= dry.size()) continue;
    dry[at] += v;
    // The echo send carries the same enveloped note, scaled by the event's echo share.
    send[at] += v * e.echo;
  }
}

// Feedback echo with a damped repeat. A loop runs twice round so that its start already holds
// the repeats of its end.
void Echo(const Score& sc, std::vector<double>& dry, const std::vector<double>& send) {
  if (sc.echoDelay <= 0) return;
  const std::size_t n = dry.size();
  const std::size_t d = std::size_t(std::lround(sc.echoDelay * kRate));
  // d is the delay in samples; a zero delay or one at least as long as the buffer adds nothing.
  if (d == 0 || d >= n) return;
  std::vector<double> wet(n, 0.0);
  // This is the one-pole low-pass coefficient for echoDamp Hz, so each repeat comes back duller as
  // well as quieter.
  const double damp = 1.0 - std::exp(-2 * kPi * sc.echoDamp / kRate);
  double lp = 0;
  const int rounds = sc.loop ? 2 : 1;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      double prevWet = 0, prevSend = 0;
      // Each wet sample is the send from d samples before plus feedback times the damped wet from
      // then. In a loop, early samples read from the buffer's end, which holds repeats only in the
      // second round.
      if (i >= d) prevWet = wet[i - d], prevSend = send[i - d];
      else if (sc.loop) prevWet = wet[n + i - d], prevSend = send[n + i - d];
      lp += damp * (prevWet - lp);
      wet[i] = prevSend + sc.echoFeedback * lp;
    }
  }
  for (std::size_t i = 0; i < n; ++i) dry[i] += wet[i];
}

// Removes DC with a gentle high-pass (about 8 Hz); a loop twice round, as for the echo.
void DcBlock(std::vector<double>& x, bool loop) {
  // y[i] = x[i] - x[i-1] + r·y[i-1], with the pole r just under 1.
  const double r = 1.0 - 2 * kPi * 8.0 / kRate;
  const std::size_t n = x.size();
  std::vector<double> y(n);
  // In a loop, the sample before the first is the last one, and the second round starts with the
  // state the first round ended in.
  double px = loop ? x[n - 1] : 0.0, py = 0;
  const int rounds = loop ? 2 : 1;
  for (int k = 0; k < rounds; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      py = x[i] - px + r * py;
      px = x[i];
      y[i] = py;
    }
  }
  x.swap(y);
}

double Rms(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v * v;
  // Dividing by at least 1 makes an empty buffer give 0.
  return std::sqrt(s / double(std::max<std::size_t>(x.size(), 1)));
}

// Squares of the signal as loudness meters weigh it (K-weighting: a high shelf near 1.7 kHz
// and a high-pass near 38 Hz).
std::vector<double> WeightedSquares(const std::vector<double>& x) {
  struct Biquad {
    // Direct form I: x1, x2 and y1, y2 hold the last two inputs and outputs.
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double v) {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      return y;
    }
  };
  auto shelf = [] {
    const double db = 3.99984385397, q = 0.7071752369554193, fc = 1681.9744509555319;
    const double A = std::pow(10.0, db / 40.0), w = 2 * kPi * fc / kRate, al = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = (A + 1) - (A - 1) * c + 2 * std::sqrt(A) * al;
    return Biquad{A * ((A + 1) + (A - 1) * c + 2 * std::sqrt(A) * al) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
                  A * ((A + 1) + (A - 1) * c - 2 * std::sqrt(A) * al) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
                  ((A + 1) - (A - 1) * c - 2 * std::sqrt(A) * al) / a0};
  }();
  auto highpass = [] {
    const double q = 0.5003270373253953, fc = 38.13547087613982;
    const double w = 2 * kPi * fc / kRate, al = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + al;
    return Biquad{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
  }();
  std::vector<double> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The shelf runs first, then the high-pass, and each weighted sample is squared.
    const double y = highpass.step(shelf.step(x[i]));
    out[i] = y * y;
  }
  return out;
}

double ToLufs(double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-20)); }

// Integrated loudness without gating: fits a loop that plays on and on.
double Loudness(const std::vector<double>& x) {
  const std::vector<double> sq = WeightedSquares(x);
  double sum = 0;
  for (double v : sq) sum += v;
  return ToLufs(sum / double(std::max<std::size_t>(sq.size(), 1)));
}

// The loudest 400 ms (momentary loudness): fits a short effect, whose silent tail says nothing.
double MomentaryMax(const std::vector<double>& x) {
  const std::vector<double> sq = WeightedSquares(x);
  // w is 400 ms of samples; the running sum covers the last w squares.
  const std::size_t w = std::size_t(0.4 * kRate);
  double sum = 0, best = 0;
  for (std::size_t i = 0; i < sq.size(); ++i) {
    sum += sq[i];
    if (i >= w) sum -= sq[i - w];
    best = std::max(best, sum);
  }
  // The best window sum is divided by w even if the file is shorter than 400 ms.
  return ToLufs(best / double(w));
}

double Peak(const std::vector<double>& x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::fabs(v));
  return p;
}

// Holds every peak under `ceiling`: the gain each sample needs, its minimum over +-w samples,
// then averaged over +-w, which never exceeds what any sample in reach needs.
void Limit(std::vector<double>& x, double ceiling, bool loop) {
  const long n = long(x.size());
  const long w = long(0.01 * kRate);
  auto at = [&](long i) -> double {
    // A loop reads its samples circularly, so the gain near one end also sees peaks near the other
    // end.
    if (loop) return std::fabs(x[std::size_t(((i % n) + n) % n)]);
    return i < 0 || i >= n ? 0.0 : std::fabs(x[std::size_t(i)]);
  };
  // need is the gain that brings a sample down to the ceiling: |x| = 1.2 under 0.9 needs 0.75.
  auto need = [&](long i) { const double v = at(i); return v > ceiling ? ceiling / v : 1.0; };
  // Sliding minimum over [i - w, i + w] for i in [-w, n + w).
  std::vector<double> mins(std::size_t(n + 2 * w));
  // The deque keeps needs in increasing order, so its front is always the minimum of the current
  // window.
  std::deque<std::pair<long, double>> q;
  // The first window, for i = -w, covers [-2w, 0], so filling starts at -2w.
  long next = -2 * w;
  for (long i = -w; i < n + w; ++i) {
    while (next <= i + w) {
      const double v = need(next);
      while (!q.empty() && q.back().second >= v) q.pop_back();
      q.push_back({next, v});
      ++next;
    }
    while (q.front().first < i - w) q.pop_front();
    mins[std::size_t(i + w)] = q.front().second;
  }
  double sum = 0;
  // The sum starts as the first 2w + 1 minima, the box for sample 0, and slides one step per
  // sample.
  for (long j = 0; j <= 2 * w; ++j) sum += mins[std::size_t(j)];
  for (long i = 0; i < n; ++i) {
    x[std::size_t(i)] *= sum / double(2 * w + 1);
    if (i + 1 < n) sum += mins[std::size_t(i + 2 * w + 1)] - mins[std::size_t(i)];
  }
}

}  // namespace

Rendered Render(const Score& sc) {
  std::size_t n = 0;
  if (sc.loop) {
    // A loop's length comes from its bars alone, so notes past it must wrap.
    n = std::size_t(std::lround(sc.seconds(sc.lengthBeats()) * kRate));
  } else {
    long end = 0;
    for (const Event& e : sc.events) {
      const Timing t = TimeOf(sc, e);
      end = std::max(end, t.start + t.count);
    }
    double echoTail = 0;
    // The echo tail is the time for the repeats to fall to 0.001 (-60 dB). With feedback 0.5, that
    // is about 11 delays.
    if (sc.echoDelay > 0 && sc.echoFeedback > 0) echoTail = sc.echoDelay * (1 + std::log(0.001) / std::log(sc.echoFeedback));
    else if (sc.echoDelay > 0) echoTail = sc.echoDelay;
    n = std::size_t(end + long((echoTail + sc.tail) * kRate));
  }
  std::vector<double> dry(n, 0.0), send(n, 0.0);
  uint64_t seed = 1;
  // Seeds go 1, 2, 3… in event order, so each render gives the same noise.
  for (const Event& e : sc.events) RenderEvent(sc, e, seed++, dry, send, sc.loop ? n : 0);
  Echo(sc, dry, send);
  DcBlock(dry, sc.loop);

  const double ceiling = FromDb(sc.ceiling);
  Rendered r;
  // Up to four passes scale to the level and then limit. Limiting lowers RMS and loudness, so
  // those targets are measured again, while a peak target stops after one limit.
  for (int pass = 0; pass < 4; ++pass) {
    double gain = 1.0;
    if (sc.levelKind == LevelKind::Loudness) gain = FromDb(sc.level - Loudness(dry));
    else if (sc.levelKind == LevelKind::Momentary) gain = FromDb(sc.level - MomentaryMax(dry));
    else if (Peak(dry) > 0) gain = FromDb(sc.level) / (sc.levelKind == LevelKind::Rms ? Rms(dry) : Peak(dry));
    for (double& v : dry) v *= gain;
    const double peak = Peak(dry);
    if (peak <= ceiling) break;
    // limitedDb keeps the largest overshoot above the ceiling across the passes.
    r.limitedDb = std::max(r.limitedDb, 20 * std::log10(peak / ceiling));
    Limit(dry, ceiling * 0.999, sc.loop);
    if (sc.levelKind == LevelKind::Peak) break;
  }
  if (!sc.loop) {
    // Effects begin and end at rest.
    const std::size_t in = std::min<std::size_t>(n, 44), out = std::min<std::size_t>(n, std::size_t(0.01 * kRate));
    for (std::size_t i = 0; i < in; ++i) dry[i] *= double(i) / double(in);
    for (std::size_t i = 0; i < out; ++i) dry[n - 1 - i] *= double(i) / double(out);
  }
  r.samples = std::move(dry);
  return r;
}

std::vector<int16_t> ToPcm(const std::vector<double>& x) {
  std::vector<int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    out[i] = int16_t(std::clamp(std::lround(x[i] * 32767.0), -32767L, 32767L));
  return out;
}

Measure MeasureSamples(const std::vector<int16_t>& pcm, bool loop) {
  Measure m;
  if (pcm.empty()) return m;
  std::vector<double> x(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) x[i] = pcm[i] / 32768.0;
  m.lufs = Loudness(x);
  m.momentary = MomentaryMax(x);
  double sum = 0, sq = 0, peak = 0;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const double v = pcm[i] / 32768.0;
    sum += v;
    sq += v * v;
    peak = std::max(peak, std::fabs(v));
    // Samples at full scale count as clipped.
    if (pcm[i] >= 32767 || pcm[i] <= -32767) ++m.clipped;
  }
  std::vector<int> steps(pcm.size() - 1);
  for (std::size_t i = 1; i < pcm.size(); ++i) steps[i - 1] = std::abs(pcm[i] - pcm[i - 1]);
  if (!steps.empty()) {
    // The 99th percentile of the steps between samples: with 1000 steps, nth_element puts the
    // 990th smallest at `at`.
    const auto at = steps.begin() + long(steps.size() * 99 / 100);
    std::nth_element(steps.begin(), at, steps.end());
    m.step99 = *at / 32768.0;
  }
  m.seconds = double(pcm.size()) / kRate;
  m.peakDb = 20 * std::log10(std::max(peak, 1e-10));
  m.rmsDb = 20 * std::log10(std::max(std::sqrt(sq / pcm.size()), 1e-10));
  m.dc = sum / pcm.size();
  m.edgeStart = std::fabs(pcm.front() / 32768.0);
  m.edgeEnd = std::fabs(pcm.back() / 32768.0);
  // The seam is the jump from the last sample back to the first when a loop repeats.
  if (loop) m.seam = std::fabs(pcm.back() / 32768.0 - pcm.front() / 32768.0);
  return m;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  // Fields are written little-endian, low byte first.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](uint16_t v) { f.put(char(v & 0xFF)); f.put(char(v >> 8)); };
  const uint32_t bytes = uint32_t(pcm.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size counts everything after these eight bytes: 36 bytes of header plus the data.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);                 // PCM
  u16(1);                 // mono
  u32(kRate);
  u32(kRate * 2);         // bytes per second
  u16(2);                 // block
  u16(16);                // bits
  f.write("data", 4);
  u32(bytes);
  for (int16_t s : pcm) u16(uint16_t(s));
  return bool(f);
}
