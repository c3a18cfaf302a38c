/*
 * Turns score text into a Score of timed note events, chords and instruments, throwing ScoreError
 * with file:line at the first problem. Parser::run reads line by line: a line starting at the
 * margin is a keyword, which first closes any open voice, while indented lines, or lines whose
 * first word is '|', continue the chords list or the open voice. A voice's tokens are only
 * gathered until it closes; then finishVoice expands repeats and turns them into events at beat
 * positions. So tempo, beats, chords and instruments must come earlier in the file than a voice
 * that relies on them. After the last line check() enforces the loop and chord rules, and
 * Score::seconds maps beats to seconds with swing.
 */
#include "score.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Splits on any run of whitespace; a blank line gives an empty list, which run() skips.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// "#" starts a comment at the start of a word; inside one it is a sharp (F#5, D/F#).
std::string StripComment(const std::string& line) {
  // Example: 'F#5 E5 # lead' keeps 'F#5 E5 '; a '#' at the very start makes the whole line a
  // comment.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

// True only if strtod consumes the whole text: '0.5' passes, while '0.5s' or '2x' fail.
bool ParseNumber(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

// Reads a letter A-G and an optional # or b, returning a pitch class 0..11 and, in *used, how many
// characters it read; what follows, such as a chord kind, is left to the caller. 'Bb' gives 11 - 1
// = 10 with used 2; 'Cb' gives -1, wrapped to 11; a text not starting with A-G returns -1 and
// leaves *used alone.
int PitchClass(const std::string& s, std::size_t* used) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return -1;
  int pc = base[s[0] - 'A'];
  std::size_t i = 1;
  if (i < s.size() && s[i] == '#') pc += 1, ++i;
  else if (i < s.size() && s[i] == 'b') pc -= 1, ++i;
  *used = i;
  return (pc + 12) % 12;
}

// Token of a voice body, before repeats are expanded.
struct Token {
  std::string text;
  // The source line, kept so that errors found after repeats are expanded still point at the
  // written line.
  int line = 0;
};

// Holds the growing score and the state of the one voice and chords list currently open;
// ParseScore builds a new Parser for each call.
class Parser {
 public:
  Parser(const std::string& file, const std::string& text) : file_(file), text_(text) { score_.file = file; }

  Score run() {
    std::istringstream in(text_);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
      line_ = ++n;
      // Windows line endings are dropped before comments and continuation are decided.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      const std::string body = StripComment(raw);
      const auto words = Split(body);
      if (words.empty()) continue;
      // raw is checked, not body, because indentation marks a continuation; words is non-empty
      // here, so raw[0] exists.
      const bool continuation = raw[0] == ' ' || raw[0] == '\t' || words[0] == "|";
      if (continuation) {
        if (inChords_) appendChords(words);
        else if (voice_.active) for (const auto& w : words) voice_.tokens.push_back({w, line_});
        else fail("notes outside a voice");
        continue;
      }
      // Any keyword line closes the open voice, turning its tokens into events with the score
      // settings read so far.
      finishVoice();
      inChords_ = false;
      keyword(words);
    }
    finishVoice();
    check();
    return std::move(score_);
  }

 private:
  struct VoiceState {
    bool active = false;
    std::string name;
    const Instrument* inst = nullptr;
    // low is the lowest pitch chord tones may take, 60 being C4 in ParsePitch's numbering.
    double vol = 1.0, echo = 0.0, gate = 0.9, low = 60.0, transpose = 0.0;
    int line = 0;
    std::vector<Token> tokens;
  };

  // Both throw, so callers never continue past a fault.
  [[noreturn]] void fail(const std::string& msg) const { failAt(line_, msg); }
  [[noreturn]] void failAt(int line, const std::string& msg) const {
    throw ScoreError(file_ + ":" + std::to_string(line) + ": " + msg);
  }

  double number(const std::string& s, const char* what) const {
    double v = 0;
    if (!ParseNumber(s, &v)) fail(std::string("not a number for ") + what + ": " + s);
    return v;
  }

  // need(n) demands exactly n values after the keyword; title is accepted with any words and
  // ignored.
  void keyword(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    auto need = [&](std::size_t n) {
      if (w.size() != n + 1) fail(k + " takes " + std::to_string(n) + " value(s)");
    };
    if (k == "title") return;
    if (k == "tempo") { need(1); score_.tempo = number(w[1], "tempo"); if (score_.tempo <= 0) fail("tempo must be positive"); return; }
    if (k == "beats") { need(1); score_.beatsPerBar = number(w[1], "beats"); if (score_.beatsPerBar <= 0) fail("beats must be positive"); return; }
    // bars is truncated to an integer: 4.5 becomes 4.
    if (k == "bars") { need(1); score_.bars = int(number(w[1], "bars")); return; }
    if (k == "loop") { need(0); score_.loop = true; return; }
    // 0.5 is straight timing; 0.8 itself is refused.
    if (k == "swing") { need(1); score_.swing = number(w[1], "swing"); if (score_.swing < 0.5 || score_.swing >= 0.8) fail("swing lies in 0.5..0.8"); return; }
    if (k == "tail") { need(1); score_.tail = number(w[1], "tail"); return; }
    if (k == "level") {
      need(2);
      if (w[1] == "rms") score_.levelKind = LevelKind::Rms;
      else if (w[1] == "peak") score_.levelKind = LevelKind::Peak;
      else if (w[1] == "lufs") score_.levelKind = LevelKind::Loudness;
      else if (w[1] == "momentary") score_.levelKind = LevelKind::Momentary;
      else fail("level peak N, rms N, lufs N or momentary N");
      score_.level = number(w[2], "level");
      return;
    }
    if (k == "ceiling") { need(1); score_.ceiling = number(w[1], "ceiling"); return; }
    if (k == "echo") {
      if (w.size() != 3 && w.size() != 4) fail("echo DELAY FEEDBACK [DAMP]");
      score_.echoDelay = number(w[1], "echo delay");
      score_.echoFeedback = number(w[2], "echo feedback");
      if (w.size() == 4) score_.echoDamp = number(w[3], "echo damping");
      // Feedback must stay below 0.9; the damping value is not range-checked here.
      if (score_.echoDelay <= 0 || score_.echoFeedback < 0 || score_.echoFeedback >= 0.9) fail("echo out of range");
      return;
    }
    if (k == "chords") {
      inChords_ = true;
      // Chords may start on the keyword line itself and continue on indented lines.
      appendChords({w.begin() + 1, w.end()});
      return;
    }
    if (k == "instrument") return instrument(w);
    if (k == "voice") return voice(w);
    fail("unknown keyword " + k);
  }

  // Example at 4 beats a bar: 'C G | % |' gives C at beat 0 and G at 2, then C at 4 and G at 6
  // from the repeat.
  void appendChords(const std::vector<std::string>& w) {
    for (const auto& t : w) {
      if (t == "|") {
        closeChordBar();
        continue;
      }
      if (t == "%") {
        // '%' replaces whatever was gathered for this bar with the last closed bar, so chords
        // written before it in the same bar are dropped.
        if (lastBar_.empty()) fail("% with no bar before");
        barChords_ = lastBar_;
        continue;
      }
      try {
        // ParseChord knows no line number, so its error is rethrown with the current line.
        barChords_.push_back(ParseChord(t));
      } catch (const ScoreError& e) {
        fail(e.what());
      }
    }
  }

  void closeChordBar() {
    if (barChords_.empty()) return;  // a leading bar line; the bar count is checked at the end
    // A bar is split evenly among its chords: three chords in a 4-beat bar start at 0, 1.333 and
    // 2.667.
    const double each = score_.beatsPerBar / double(barChords_.size());
    for (std::size_t i = 0; i < barChords_.size(); ++i)
      score_.chords.push_back({chordBars_ * score_.beatsPerBar + i * each, barChords_[i]});
    // chordBars_ counts closed bars and so sets where the next bar starts.
    ++chordBars_;
    lastBar_ = barChords_;
    barChords_.clear();
  }

  void instrument(const std::vector<std::string>& w) {
    if (w.size() < 2) fail("instrument NAME key=value...");
    // Instruments are held through unique_ptr, so the pointers kept by voices and events stay
    // valid as more instruments are added.
    auto ins = std::make_unique<Instrument>();
    ins->name = w[1];
    for (const auto& old : score_.instruments)
      if (old->name == ins->name) fail("instrument " + ins->name + " defined twice");
    for (std::size_t i = 2; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      if (eq == std::string::npos) fail("expected key=value: " + w[i]);
      const std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
      if (key == "wave") {
        static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},     {"triangle", Wave::Triangle},
                                                          {"square", Wave::Square}, {"saw", Wave::Saw},
                                                          {"noise", Wave::Noise},   {"fm", Wave::Fm}};
        const auto it = waves.find(val);
        if (it == waves.end()) fail("unknown wave " + val);
        ins->wave = it->second;
      } else if (key == "note") {
        if (!ParsePitch(val, &ins->note)) fail("not a pitch: " + val);
      } else if (key == "oneshot") {
        ins->oneShot = number(val, "oneshot") != 0;
      } else {
        // The remaining keys set double fields through member pointers; for example 'a=0.01'
        // writes attack.
        static const std::map<std::string, double Instrument::*> fields = {
            {"duty", &Instrument::duty},       {"ratio", &Instrument::ratio},
            {"index", &Instrument::index},     {"idecay", &Instrument::indexDecay},
            {"a", &Instrument::attack},        {"d", &Instrument::decay},
            {"s", &Instrument::sustain},       {"r", &Instrument::release},
            {"vib", &Instrument::vibRate},     {"vibcents", &Instrument::vibCents},
            {"vibdelay", &Instrument::vibDelay}, {"lowpass", &Instrument::lowpass},
            {"highpass", &Instrument::highpass}, {"q", &Instrument::bandQ},
            {"drop", &Instrument::drop},       {"droptime", &Instrument::dropTime},
            {"detune", &Instrument::detune},   {"gain", &Instrument::gain}};
        const auto it = fields.find(key);
        if (it == fields.end()) fail("unknown instrument key " + key);
        (*ins).*(it->second) = number(val, key.c_str());
      }
    }
    if (ins->attack < 0.001) ins->attack = 0.001;  // no instant onset: it would click
    if (ins->release < 0.005) ins->release = 0.005;
    // Duty is checked for every instrument, whichever wave it uses.
    if (ins->duty <= 0.02 || ins->duty >= 0.98) fail("duty lies in 0.02..0.98");
    score_.instruments.push_back(std::move(ins));
  }

  const Instrument* findInstrument(const std::string& name) const {
    for (const auto& i : score_.instruments)
      if (i->name == name) return i.get();
    return nullptr;
  }

  // A voice must name an instrument defined above it; its notes follow on continuation lines.
  void voice(const std::vector<std::string>& w) {
    if (w.size() < 3) fail("voice NAME INSTRUMENT key=value...");
    // Resetting drops the settings and tokens of any earlier voice.
    voice_ = VoiceState();
    voice_.active = true;
    voice_.name = w[1];
    voice_.line = line_;
    voice_.inst = findInstrument(w[2]);
    if (!voice_.inst) fail("no instrument " + w[2]);
    for (std::size_t i = 3; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      if (eq == std::string::npos) fail("expected key=value: " + w[i]);
      const std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
      if (key == "vol") voice_.vol = number(val, "vol");
      else if (key == "echo") voice_.echo = number(val, "echo");
      else if (key == "gate") voice_.gate = number(val, "gate");
      else if (key == "transpose") voice_.transpose = number(val, "transpose");
      else if (key == "low") { if (!ParsePitch(val, &voice_.low)) fail("not a pitch: " + val); }
      else fail("unknown voice key " + key);
    }
  }

  // Expands [ ... ]xN repeats.
  std::vector<Token> expand(const std::vector<Token>& in, std::size_t& pos, bool nested) {
    // Nested brackets multiply: '[ a [ b ]x2 ]x3' gives 'a b b' three times. A nested call returns
    // right after consuming its ']xN', so in[pos - 1] is that token; reaching the end inside
    // brackets throws instead.
    std::vector<Token> out;
    while (pos < in.size()) {
      const Token t = in[pos++];
      if (t.text == "[") {
        const int openLine = t.line;
        std::vector<Token> inner = expand(in, pos, true);
        if (pos == 0 || pos > in.size() || in[pos - 1].text.rfind("]x", 0) != 0)
          failAt(openLine, "[ without ]xN");
        const std::string count = in[pos - 1].text.substr(2);
        double n = 0;
        // The count must be a whole number of at least 1, so ']x0' and ']x1.5' are refused.
        if (!ParseNumber(count, &n) || n < 1 || n != std::floor(n)) failAt(in[pos - 1].line, "bad repeat " + in[pos - 1].text);
        for (int k = 0; k < int(n); ++k) out.insert(out.end(), inner.begin(), inner.end());
        continue;
      }
      if (t.text.rfind("]x", 0) == 0) {
        if (!nested) failAt(t.line, "]xN without [");
        return out;
      }
      out.push_back(t);
    }
    if (nested) failAt(in.empty() ? line_ : in.back().line, "[ without ]xN");
    return out;
  }

  // Length in beats of "4", "8.", "8t", "2..", or seconds "0.1s".
  double length(const std::string& s, int line) const {
    // A length in seconds converts at the score tempo: '0.1s' at 120 bpm is 0.2 beats.
    if (!s.empty() && s.back() == 's') {
      double sec = 0;
      if (!ParseNumber(s.substr(0, s.size() - 1), &sec) || sec <= 0) failAt(line, "bad length " + s);
      return sec * score_.tempo / 60.0;
    }
    std::size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0) failAt(line, "bad length " + s);
    const int den = std::atoi(s.substr(0, i).c_str());
    if (den != 1 && den != 2 && den != 4 && den != 8 && den != 16 && den != 32 && den != 64)
      failAt(line, "bad length " + s);
    // 4 is one beat and 1 is four. Each dot adds half of the previous addition: '8.' is 0.5 + 0.25
    // = 0.75, and '2..' is 2 + 1 + 0.5 = 3.5. 't' scales the value so far by 2/3, so '8t' is 1/3
    // of a beat.
    double beats = 4.0 / den, add = beats;
    for (; i < s.size(); ++i) {
      if (s[i] == '.') beats += (add /= 2);
      else if (s[i] == 't') beats = beats * 2.0 / 3.0;
      else failAt(line, "bad length " + s);
    }
    return beats;
  }

  // Picks the last chord whose start is at or before beat; chords are appended in increasing start
  // order, so the scan stops at the first later one. A beat before the first chord uses the first
  // chord.
  const Chord& chordAt(double beat, int line) const {
    if (score_.chords.empty()) failAt(line, "chord tone but no chords");
    const Chord* c = &score_.chords.front().second;
    for (const auto& [start, chord] : score_.chords) {
      if (start <= beat + 1e-6) c = &chord;
      else break;
    }
    return *c;
  }

  // Moves a pitch class into the octave [low, low + 12): low 60 with pc 9 gives 69, and low 62
  // with pc 0 gives 60, raised to 72.
  static double place(int pc, double low) {
    double p = std::floor(low / 12.0) * 12.0 + pc;
    while (p < low - 1e-9) p += 12;
    while (p >= low + 12 - 1e-9) p -= 12;
    return p;
  }

  // One item of a note token: a pitch (with glide), a chord tone, or a named instrument.
  void item(const std::string& s, double at, int line, std::vector<Event>& out) {
    // Each event starts from the voice settings, with amp equal to the voice vol times the current
    // vol= value; finishVoice sets start and length.
    Event e;
    e.inst = voice_.inst;
    e.amp = voice_.vol * vol_;
    e.echo = voice_.echo;
    e.gate = voice_.gate;
    std::string rest = s;
    int shift = 0;
    // Each trailing ' raises and each , lowers an octave, so "C4''" is 84 and "c," places chord
    // tones an octave below low.
    while (!rest.empty() && (rest.back() == '\'' || rest.back() == ',')) {
      shift += rest.back() == '\'' ? 12 : -12;
      rest.pop_back();
    }
    double p = 0;
    const auto glide = rest.find('>');
    if (glide != std::string::npos) {
      double to = 0;
      if (!ParsePitch(rest.substr(0, glide), &p) || !ParsePitch(rest.substr(glide + 1), &to))
        failAt(line, "bad glide " + s);
      e.pitch = p + shift + voice_.transpose;
      e.pitchTo = to + shift + voice_.transpose;
    } else if (ParsePitch(rest, &p)) {
      e.pitch = e.pitchTo = p + shift + voice_.transpose;
    } else if (rest == "c") {
      const Chord& c = chordAt(at, line);
      for (int iv : c.intervals) {
        Event m = e;
        m.pitch = m.pitchTo = place((c.root + iv) % 12, voice_.low) + shift;
        out.push_back(m);
      }
      return;
    } else if (rest == "b") {
      const Chord& c = chordAt(at, line);
      e.pitch = e.pitchTo = place(c.bass, voice_.low) + shift;
    } else if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0]))) {
      // Digits name tones above the root placed from low: with Am and low 60 the root is 69, '3'
      // is 72 and '5' is 76.
      const Chord& c = chordAt(at, line);
      const double root = place(c.root, voice_.low);
      int iv = 0;
      switch (rest[0]) {
        case '1': iv = 0; break;
        case '3': iv = c.intervals[1]; break;
        case '5': iv = c.intervals[2]; break;
        // '7' uses the chord's fourth interval when it is below 12, otherwise the octave: Am7
        // gives 10, while a triad or add9 gives 12.
        case '7': iv = c.intervals.size() > 3 && c.intervals[3] < 12 ? c.intervals[3] : 12; break;
        case '8': iv = 12; break;
        case '9': iv = 14; break;
        default: failAt(line, "chord tones are 1 3 5 7 8 9: " + s);
      }
      e.pitch = e.pitchTo = root + iv + shift;
    } else {
      // Otherwise the item names an instrument, played at its own note or at the pitch after '@';
      // for example 'tom@D3' plays at 50.
      std::string name = rest, at2;
      const auto sign = rest.find('@');
      if (sign != std::string::npos) name = rest.substr(0, sign), at2 = rest.substr(sign + 1);
      const Instrument* ins = findInstrument(name);
      if (!ins) failAt(line, "neither a pitch, a chord tone nor an instrument: " + s);
      e.inst = ins;
      e.pitch = ins->note;
      if (!at2.empty() && !ParsePitch(at2, &e.pitch)) failAt(line, "not a pitch: " + at2);
      e.pitch += shift;
      e.pitchTo = e.pitch;
    }
    out.push_back(e);
  }

  // Plays the gathered tokens in order from beat 0. A length given with ':' stays in force for
  // later notes, starting from one beat.
  void finishVoice() {
    if (!voice_.active) return;
    std::size_t pos = 0;
    const std::vector<Token> tokens = expand(voice_.tokens, pos, false);
    double at = 0, len = 1.0;
    vol_ = 1.0;
    std::vector<std::size_t> last;  // events of the previous note, for holds
    for (const Token& t : tokens) {
      const std::string& s = t.text;
      if (s == "|") {
        // '|' only checks that it falls on a bar boundary; in 4/4, a bar line after notes
        // totalling 3.5 beats throws.
        const double bars = at / score_.beatsPerBar;
        if (std::fabs(bars - std::round(bars)) > 1e-6)
          failAt(t.line, "bar line at beat " + std::to_string(at) + " of voice " + voice_.name + " is not on a bar");
        continue;
      }
      // vol= changes the level of the following notes of this voice only, since vol_ is reset for
      // each voice.
      if (s.rfind("vol=", 0) == 0) {
        vol_ = number(s.substr(4), "vol");
        continue;
      }
      std::string body = s, lenText;
      double accent = 1.0;
      // The accent may follow the length ('C4:8!') or precede it ('C4!:8'); '!' multiplies amp by
      // 1.3 and '?' by 0.55.
      if (!body.empty() && body.back() == '!') accent = 1.3, body.pop_back();
      else if (!body.empty() && body.back() == '?') accent = 0.55, body.pop_back();
      const auto colon = body.find(':');
      if (colon != std::string::npos) lenText = body.substr(colon + 1), body = body.substr(0, colon);
      if (!body.empty() && body.back() == '!') accent = 1.3, body.pop_back();  // also before the length
      else if (!body.empty() && body.back() == '?') accent = 0.55, body.pop_back();
      if (!lenText.empty()) len = length(lenText, t.line);
      if (body.empty()) failAt(t.line, "empty note: " + s);
      // A rest advances time and ends the hold chain, so '=' right after a rest is an error.
      if (body == "R" || body == "r") {
        last.clear();
      } else if (body == "=") {
        if (last.empty()) failAt(t.line, "= holds nothing");
        // '=' lengthens every event of the previous note by the current length: 'C4:4 =:8' sounds
        // one event of 1.5 beats.
        for (std::size_t i : last) score_.events[i].length += len;
      } else {
        last.clear();
        std::vector<Event> made;
        std::size_t from = 0;
        // '+' joins parts that start together: 'C4+E4+G4:2' makes three events of two beats, and
        // an empty part, such as one after a trailing '+', throws.
        while (from <= body.size()) {
          const auto plus = body.find('+', from);
          const std::string part = body.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
          if (part.empty()) failAt(t.line, "empty part in " + s);
          item(part, at, t.line, made);
          if (plus == std::string::npos) break;
          from = plus + 1;
        }
        for (Event& e : made) {
          e.start = at;
          e.length = len;
          e.amp *= accent;
          last.push_back(score_.events.size());
          score_.events.push_back(e);
        }
      }
      at += len;
    }
    // In a loop, every voice must last exactly the loop length.
    if (score_.loop && std::fabs(at - score_.lengthBeats()) > 1e-6)
      failAt(voice_.line, "voice " + voice_.name + " lasts " + std::to_string(at) + " beats, the loop " +
                              std::to_string(score_.lengthBeats()));
    voice_ = VoiceState();
  }

  void check() {
    // Chord lines must end with '|', or the last bar would be left open.
    if (!barChords_.empty()) fail("chords not closed by |");
    if (score_.loop) {
      if (score_.bars <= 0) fail("a loop needs bars");
      // Chords, when given, must cover the loop bar for bar.
      if (!score_.chords.empty() && chordBars_ != score_.bars)
        fail("chords cover " + std::to_string(chordBars_) + " bars, the loop " + std::to_string(score_.bars));
    }
    if (score_.events.empty()) fail("no notes");
  }

  std::string file_, text_;
  int line_ = 0;
  Score score_;
  VoiceState voice_;
  // Level set by vol= tokens, reset to 1 at the start of each voice.
  double vol_ = 1.0;
  bool inChords_ = false;
  int chordBars_ = 0;
  // barChords_ gathers the open bar; lastBar_ is the last closed bar, which '%' copies.
  std::vector<Chord> barChords_, lastBar_;
};

}  // namespace

// Reads a letter, an optional # or b and one octave digit, giving (octave + 1) x 12 + pitch: C4 is
// 60, A4 is 69, B#3 is 60 and Cb4 is 59. 'C' and 'C10' fail.
bool ParsePitch(const std::string& text, double* midi) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
  int n = base[text[0] - 'A'];
  std::size_t i = 1;
  if (text[i] == '#') ++n, ++i;
  else if (text[i] == 'b') --n, ++i;
  if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  // The letter's octave decides: B#3 is C4, Cb4 is B3.
  *midi = (text[i] - '0' + 1) * 12 + n;
  return true;
}

// Example: 'Am7/G' gives root 9, quality 'm7' with intervals 0 3 7 10, and bass 7; without a slash
// the bass is the root.
Chord ParseChord(const std::string& symbol) {
  Chord c;
  std::size_t used = 0;
  const int root = PitchClass(symbol, &used);
  if (root < 0) throw ScoreError("bad chord " + symbol);
  c.root = c.bass = root;
  std::string quality = symbol.substr(used);
  const auto slash = quality.find('/');
  if (slash != std::string::npos) {
    std::size_t u = 0;
    const std::string bass = quality.substr(slash + 1);
    c.bass = PitchClass(bass, &u);
    // The whole bass text must be a pitch class, so 'C/Gx' is refused.
    if (c.bass < 0 || u != bass.size()) throw ScoreError("bad bass in chord " + symbol);
    quality = quality.substr(0, slash);
  }
  // Intervals are semitones above the root, with ninths written as 14; every kind has at least
  // three, which item relies on for '3' and '5'.
  static const std::map<std::string, std::vector<int>> kinds = {
      {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},    {"maj7", {0, 4, 7, 11}},
      {"m7", {0, 3, 7, 10}},    {"dim", {0, 3, 6}},       {"dim7", {0, 3, 6, 9}},  {"m7b5", {0, 3, 6, 10}},
      {"aug", {0, 4, 8}},       {"sus4", {0, 5, 7}},      {"sus2", {0, 2, 7}},     {"7sus4", {0, 5, 7, 10}},
      {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},     {"add9", {0, 4, 7, 14}}, {"9", {0, 4, 7, 10, 14}},
      {"madd9", {0, 3, 7, 14}}, {"mmaj7", {0, 3, 7, 11}}};
  const auto it = kinds.find(quality);
  if (it == kinds.end()) throw ScoreError("unknown chord kind in " + symbol);
  c.intervals = it->second;
  return c;
}

double Score::seconds(double beats) const {
  // Swing moves the off-beat eighth of every beat later; the beats themselves stay.
  const double whole = std::floor(beats + 1e-9);
  // The 1e-9 in floor keeps 2.9999999999 in beat 3; the tiny negative frac this gives is clamped
  // to 0.
  double frac = beats - whole;
  if (frac < 0) frac = 0;
  // The first half of each beat is stretched onto [0, swing) and the second half squeezed onto
  // [swing, 1).
  const double warped = frac < 0.5 ? frac * (swing / 0.5) : swing + (frac - 0.5) * ((1.0 - swing) / 0.5);
  return (whole + warped) * 60.0 / tempo;
}

// A new Parser for each call, so no state carries over between scores.
Score ParseScore(const std::string& file, const std::string& text) { return Parser(file, text).run(); }
