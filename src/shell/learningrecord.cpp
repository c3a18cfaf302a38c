#include "shell/learningrecord.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/game.h"
#include "shell/savefile.h"
#include "battle/battlewindow.h"
#include "text/cp932.h"
#include "text/slotfiles.h"
#include "text/textutil.h"

namespace record {

namespace {

constexpr int kFields = 11;
const QByteArray kBom("\xEF\xBB\xBF");

// clang-format off
const std::vector<VerdictInfo> kVerdicts = {
  // verdict            判定         report column  attempt right  listed under        note without a monster line
  {Verdict::Right,    "正解",     "正解",     true,  true,  nullptr,            nullptr},
  {Verdict::Wrong,    "誤答",     "まちがい", true,  false, "よくあるまちがい", nullptr},
  {Verdict::Unlisted, "想定外",   "まちがい", true,  false, "よくあるまちがい", "問題ファイルにない答え"},
  {Verdict::TimeUp,   "時間切れ", "時間切れ", true,  false, nullptr,            nullptr},
  {Verdict::Fled,     "逃走",     "逃げた",   false, false, nullptr,            nullptr},
  {Verdict::Caught,   "逃走失敗", "逃げた",   false, false, nullptr,            nullptr},
  {Verdict::SameValue, "形ちがい", "形ちがい", false, false, "値は合っているが形のちがう答え", "正しい答えと同じ値"},
};
// clang-format on

// The texts of the table as QStrings, made once.
const std::vector<QString>& VerdictTexts() {
  static const std::vector<QString> texts = [] {
    std::vector<QString> t;
    for (const VerdictInfo& v : kVerdicts) t.push_back(QString::fromUtf8(v.text));
    return t;
  }();
  return texts;
}

// A text a spreadsheet would take for a formula or a command, or one that begins with the
// apostrophe itself (so that one apostrophe can always be taken away on reading). The
// full-width signs count too: Japanese spreadsheets turn them into the ASCII ones as typed.
bool NeedsApostrophe(const QString& s) {
  if (s.isEmpty()) return false;
  switch (s.front().unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r': case u'\'':
    case 0xFF1D: case 0xFF0B: case 0xFF0D: case 0xFF20:
      return true;
  }
  return false;
}

// A text field as CSV: after the apostrophe where needed, and quoted when it holds a comma, a
// quote or a blank at either end; one physical line per record, so line ends become blanks.
QString CsvField(QString s) {
  if (NeedsApostrophe(s)) s.prepend(u'\'');
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  const bool quote = s.contains(u',') || s.contains(u'"') || (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
  if (!quote) return s;
  s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + s + u'"';
}

// One field of a split line: its text without the surrounding quotes; doubled quotes inside a
// quoted field are still doubled (`escaped`).
struct Field {
  QStringView text;
  bool escaped = false;
};
constexpr int kMostFields = 24;

// Splits one CSV line; false when a quoted field is not closed or there are too many fields.
bool SplitCsv(QStringView line, QChar sep, Field* fields, int* count) {
  int n = 0;
  qsizetype i = 0;
  const qsizetype size = line.size();
  for (;;) {
    if (n == kMostFields) return false;
    Field& f = fields[n++];
    f.escaped = false;
    if (i < size && line[i] == u'"') {
      const qsizetype start = ++i;
      for (;;) {
        if (i >= size) return false;
        if (line[i] == u'"') {
          if (i + 1 < size && line[i + 1] == u'"') {
            f.escaped = true;
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      f.text = line.mid(start, i - start);
      ++i;  // the closing quote
      if (i < size && line[i] != sep) return false;
    } else {
      const qsizetype start = i;
      while (i < size && line[i] != sep) ++i;
      f.text = line.mid(start, i - start);
    }
    if (i >= size) break;
    ++i;  // the separator
  }
  *count = n;
  return true;
}

QString FieldText(const Field& f, bool dropApostrophe) {
  QStringView v = f.text;
  if (dropApostrophe && v.startsWith(u'\'')) v = v.mid(1);
  QString s = v.toString();
  if (f.escaped) s.replace(QStringLiteral("\"\""), QStringLiteral("\""));
  return s;
}

bool ToInt(QStringView s, int lo, int hi, int* out) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Digits at `*i`, at least `least` and at most `most` of them.
bool Digits(QStringView s, qsizetype* i, int least, int most, int* out) {
  int v = 0, n = 0;
  while (*i < s.size() && n < most && s[*i] >= u'0' && s[*i] <= u'9') v = v * 10 + (s[(*i)++].unicode() - u'0'), ++n;
  *out = v;
  return n >= least;
}

// "yyyy-MM-dd HH:mm:ss" as the game writes it, and "yyyy/M/d H:mm" with or without seconds
// as spreadsheets write it back.
bool ParseWhen(QStringView s, QDateTime* out) {
  s = s.trimmed();
  qsizetype i = 0;
  int y, mo, d, h, mi, sec = 0;
  if (!Digits(s, &i, 4, 4, &y) || i >= s.size()) return false;
  const QChar sep = s[i];
  if (sep != u'-' && sep != u'/') return false;
  ++i;
  if (!Digits(s, &i, 1, 2, &mo) || i >= s.size() || s[i] != sep) return false;
  ++i;
  if (!Digits(s, &i, 1, 2, &d) || i >= s.size() || (s[i] != u' ' && s[i] != u'T')) return false;
  ++i;
  if (!Digits(s, &i, 1, 2, &h) || i >= s.size() || s[i] != u':') return false;
  ++i;
  if (!Digits(s, &i, 2, 2, &mi)) return false;
  if (i < s.size()) {
    if (s[i] != u':') return false;
    ++i;
    if (!Digits(s, &i, 2, 2, &sec) || i != s.size()) return false;
  }
  const QDate date(y, mo, d);
  const QTime time(h, mi, sec);
  if (!date.isValid() || !time.isValid()) return false;
  *out = WallClock(date, time);
  return true;
}

// The header, whatever the separator and whether its fields are quoted.
bool IsHeader(QStringView line, QChar sep) {
  static const QStringList names = HeaderLine().split(u',');
  Field f[kMostFields];
  int n = 0;
  if (!SplitCsv(line, sep, f, &n) || n < names.size()) return false;
  for (int i = 0; i < n; ++i)
    if (i < names.size() ? FieldText(f[i], false).trimmed() != names[i] : !f[i].text.trimmed().isEmpty()) return false;
  return true;
}

bool OnlySeparators(QStringView line, QChar sep) {
  for (QChar c : line)
    if (c != sep && !c.isSpace()) return false;
  return true;
}

// How the bytes of a record are turned into text.
enum class Encoding { Utf8, Cp932, Utf16LE, Utf16BE };

// The encoding of a record from its first bytes; returns the length of its byte order mark.
qsizetype Detect(QByteArrayView head, Encoding* e) {
  if (head.startsWith(kBom)) return *e = Encoding::Utf8, 3;
  if (head.startsWith("\xFF\xFE")) return *e = Encoding::Utf16LE, 2;
  if (head.startsWith("\xFE\xFF")) return *e = Encoding::Utf16BE, 2;
  // Without a mark: UTF-8 when the start reads as UTF-8 (Japanese text in code page 932 never
  // does for long), otherwise the spreadsheet's code page 932.
  QByteArrayView probe = head.first(qMin<qsizetype>(head.size(), 1 << 16));
  if (probe.size() == (1 << 16)) probe = probe.first(qMax<qsizetype>(0, probe.lastIndexOf('\n') + 1));
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  (void)QString(decoder(probe));
  *e = decoder.hasError() ? Encoding::Cp932 : Encoding::Utf8;
  return 0;
}

// Where the text of `bytes` may be cut so that no character is split: after the last line end.
qsizetype CutAfterLastLineEnd(QByteArrayView bytes, Encoding e) {
  if (e == Encoding::Utf16LE || e == Encoding::Utf16BE) {
    for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
      const char lo = e == Encoding::Utf16LE ? bytes[i] : bytes[i + 1];
      const char hi = e == Encoding::Utf16LE ? bytes[i + 1] : bytes[i];
      if (hi == 0 && (lo == '\n' || lo == '\r')) return i + 2;
    }
    return 0;
  }
  // In code page 932 neither CR nor LF is ever the second byte of a character.
  for (qsizetype i = bytes.size() - 1; i >= 0; --i)
    if (bytes[i] == '\n' || bytes[i] == '\r') return i + 1;
  return 0;
}

// Just after the first line end of `bytes`; 0 when there is none.
qsizetype FirstLineEnd(QByteArrayView bytes, Encoding e) {
  if (e == Encoding::Utf16LE || e == Encoding::Utf16BE) {
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      const char lo = e == Encoding::Utf16LE ? bytes[i] : bytes[i + 1];
      const char hi = e == Encoding::Utf16LE ? bytes[i + 1] : bytes[i];
      if (hi == 0 && (lo == '\n' || lo == '\r')) return i + 2;
    }
    return 0;
  }
  for (qsizetype i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' || bytes[i] == '\r') return i + 1;
  return 0;
}

// Decodes into `out`, whose buffer is used again from chunk to chunk.
const QString& Decode(QByteArrayView bytes, Encoding e, QString* out) {
  switch (e) {
    case Encoding::Utf8: {
      out->resize(bytes.size());
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QChar* end = decoder.appendToBuffer(out->data(), bytes);
      out->truncate(end - out->constData());
      break;
    }
    case Encoding::Cp932:
      *out = cp932::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
      break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      out->resize(bytes.size() / 2);
      char16_t* to = reinterpret_cast<char16_t*>(out->data());
      const uchar* in = reinterpret_cast<const uchar*>(bytes.data());
      const bool le = e == Encoding::Utf16LE;
      for (qsizetype i = 0; i < out->size(); ++i)
        to[i] = le ? char16_t(in[2 * i] | in[2 * i + 1] << 8) : char16_t(in[2 * i] << 8 | in[2 * i + 1]);
      // Half a surrogate pair is no character (and could not be written as UTF-8).
      for (qsizetype i = 0; i < out->size(); ++i) {
        if (QChar::isHighSurrogate(to[i]) && i + 1 < out->size() && QChar::isLowSurrogate(to[i + 1])) ++i;
        else if (QChar::isSurrogate(to[i])) to[i] = QChar::ReplacementCharacter;
      }
      break;
    }
  }
  return *out;
}

// A line longer than this is no record line: it is skipped without being held whole.
constexpr qsizetype kLongestLine = 1 << 20;
constexpr qsizetype kChunk = 1 << 20;

// Reads the file line by line: `each(raw, parsed)` for every line but the header, with the
// parsed record line or null. The lines are views into a buffer that lives only for the call.
using RawLine = std::function<void(QStringView raw, const Line* parsed)>;

ReadSummary ForEachLine(const QString& path, const RawLine& each, const std::atomic<bool>* cancel) {
  ReadSummary r;
  bool missing = false;
  const int fd = slotfiles::OpenRead(path, &r.refused, &missing);
  if (fd < 0) {
    if (missing) r.refused.clear();
    return r;
  }
  r.found = true;
  Encoding enc = Encoding::Utf8;
  bool started = false, firstLine = true;
  QChar sep = u',';
  bool skippingLong = false;
  auto lines = [&](const QString& text, bool atEnd) {
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
      qsizetype end = start;
      while (end < size && text[end] != u'\n' && text[end] != u'\r') ++end;
      if (end == size && !atEnd) break;  // never happens: the text was cut after a line end
      const QStringView line = QStringView(text).mid(start, end - start);
      const bool ended = end < size;
      if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ++end;
      start = end + 1;
      if (!ended) {
        // A last line without its line end: a record when it reads as one (a file saved by
        // an editor), otherwise a write cut short.
        Line l;
        if (firstLine && line.count(u'\t') >= kFields - 1 && !line.contains(u',')) sep = u'\t';
        if (line.isEmpty() || OnlySeparators(line, sep) || (firstLine && IsHeader(line, sep))) break;
        if (ParseLine(line, &l, sep)) {
          ++r.records;
          each(line, &l);
        } else {
          r.tornLast = true;
          each(line, nullptr);
        }
        break;
      }
      if (line.isEmpty()) continue;
      if (firstLine) {
        firstLine = false;
        if (line.count(u'\t') >= kFields - 1 && !line.contains(u',')) sep = u'\t';
        if (IsHeader(line, sep)) continue;
      }
      if (OnlySeparators(line, sep)) continue;
      Line l;
      if (ParseLine(line, &l, sep)) {
        ++r.records;
        each(line, &l);
      } else {
        ++r.badLines;
        each(line, nullptr);
      }
    }
  };
  // One buffer, read into behind what is left of the last read; only whole lines are decoded.
  std::vector<char> buf(2 * size_t(kChunk));
  qsizetype have = 0;
  QString text;
  for (;;) {
    if (cancel && cancel->load()) {
      r.cancelled = true;
      break;
    }
    if (qsizetype(buf.size()) - have < kChunk) buf.resize(size_t(have + kChunk));
    const ssize_t n = ::read(fd, buf.data() + have, size_t(kChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.refused = slotfiles::Reason(errno, path);
      break;
    }
    qsizetype from = 0;
    have += n;
    if (!started && (n == 0 || have >= 3)) {
      from = Detect(QByteArrayView(buf.data(), have), &enc);
      started = true;
    }
    if (n == 0) {
      if (skippingLong) r.tornLast = true;
      else if (have > from) lines(Decode(QByteArrayView(buf.data() + from, have - from), enc, &text), true);
      break;
    }
    if (!started) continue;
    if (skippingLong) {
      // The rest of an overlong line goes up to its end.
      const qsizetype end = FirstLineEnd(QByteArrayView(buf.data() + from, have - from), enc);
      if (end == 0) {
        have = 0;
        continue;
      }
      from += end;
      skippingLong = false;
    }
    const qsizetype cut = CutAfterLastLineEnd(QByteArrayView(buf.data() + from, have - from), enc);
    if (cut == 0) {
      // No line end in a megabyte: no record line; it is skipped up to its end.
      if (have - from > kLongestLine) {
        ++r.badLines;
        skippingLong = true;
        have = 0;
      } else if (from) {
        std::memmove(buf.data(), buf.data() + from, size_t(have - from));
        have -= from;
      }
      continue;
    }
    lines(Decode(QByteArrayView(buf.data() + from, cut), enc, &text), false);
    from += cut;
    std::memmove(buf.data(), buf.data() + from, size_t(have - from));
    have -= from;
  }
  ::close(fd);
  return r;
}

// Whether the file's start and its last whole line are as the game writes them. Spreadsheets
// rewrite every line when they save, so a file that passes here was last written by the game.
bool InOwnForm(int fd, qint64 size) {
  const QByteArray head = kBom + HeaderLine().toUtf8() + "\r\n";
  QByteArray buf(qMin<qint64>(size, 1 << 16), Qt::Uninitialized);
  if (::pread(fd, buf.data(), size_t(buf.size()), 0) != buf.size() || !buf.startsWith(head)) return false;
  auto ownLine = [](const QByteArray& bytes) {
    // A line the game wrote reads back to the very same text; a line that is no record at all
    // (a note someone added) only has to be UTF-8 with CR LF.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError() || text.contains(u'\r')) return false;
    Line l;
    return !ParseLine(text, &l) || FormatLine(l) == text;
  };
  auto check = [&](const QByteArray& lines) {
    // Every whole line of `lines` (which starts at a line start).
    qsizetype start = 0;
    int checked = 0;
    while (start < lines.size() && checked < 2) {
      const qsizetype lf = lines.indexOf('\n', start);
      if (lf < 0) break;
      if (lf == start || lines[lf - 1] != '\r') return false;
      if (!ownLine(lines.mid(start, lf - 1 - start))) return false;
      start = lf + 1;
      ++checked;
    }
    return true;
  };
  if (!check(buf.mid(head.size()))) return false;
  if (size > buf.size()) {
    QByteArray tail(qMin<qint64>(size, 1 << 16), Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(tail.size()), size - tail.size()) != tail.size()) return false;
    // From the start of the last but one whole line.
    qsizetype end = tail.lastIndexOf('\n');
    if (end < 0) return true;
    qsizetype from = tail.lastIndexOf('\n', end - 1);
    from = from < 0 ? -1 : tail.lastIndexOf('\n', from - 1);
    if (from < 0) return true;
    if (!check(tail.mid(from + 1, end + 1 - (from + 1)))) return false;
  }
  return true;
}

QByteArray LinesBytes(const std::vector<Line>& lines) {
  QByteArray out;
  for (const Line& l : lines) out += FormatLine(l).toUtf8() + "\r\n";
  return out;
}

// Writes the whole record anew in the game's form, then the new lines, in one replacement.
bool Rewrite(const QString& path, const std::vector<Line>& lines, QString* error) {
  slotfiles::Replacement out;
  if (!out.begin(path, error)) return false;
  out.write(kBom + HeaderLine().toUtf8() + "\r\n");
  QByteArray buf;
  buf.reserve(2 << 20);
  const ReadSummary r = ForEachLine(path, [&](QStringView raw, const Line* parsed) {
    buf += parsed ? FormatLine(*parsed).toUtf8() : raw.toUtf8();
    buf += "\r\n";
    if (buf.size() > (1 << 20)) out.write(buf), buf.truncate(0);
  }, nullptr);
  if (!r.refused.isEmpty()) {
    if (error) *error = r.refused;
    return false;
  }
  out.write(buf + LinesBytes(lines));
  return out.commit(error);
}

bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

const QString kUnwrittenKey = QStringLiteral("record/unwritten");

}  // namespace

const std::vector<VerdictInfo>& Verdicts() { return kVerdicts; }

const VerdictInfo& Info(Verdict v) {
  // By verdict, made once.
  static const std::vector<const VerdictInfo*> byVerdict = [] {
    std::vector<const VerdictInfo*> b;
    for (const VerdictInfo& i : kVerdicts) {
      if (size_t(i.verdict) >= b.size()) b.resize(size_t(i.verdict) + 1, &kVerdicts.front());
      b[size_t(i.verdict)] = &i;
    }
    return b;
  }();
  return *byVerdict[size_t(v)];
}

QString VerdictText(Verdict v) { return VerdictTexts()[size_t(&Info(v) - kVerdicts.data())]; }

bool VerdictFromText(QStringView text, Verdict* v) {
  const std::vector<QString>& texts = VerdictTexts();
  for (size_t i = 0; i < texts.size(); ++i)
    if (text == texts[i]) {
      *v = kVerdicts[i].verdict;
      return true;
    }
  return false;
}

QDateTime WallClock(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }
QDateTime WallClock(const QDateTime& local) { return WallClock(local.date(), local.time()); }

QString HeaderLine() {
  return QStringLiteral("日時,主人公,主人公のレベル,問題のレベル,グループ,問題,解答,判定,秒,体力の減り,モンスターのせりふ");
}

QString AnswerText(const QString& codes) {
  QString s;
  for (QChar c : codes) {
    if (c == u'\\') s += QStringLiteral("\\\\");
    else if (c == QChar(13)) s += QStringLiteral("\\r");
    else if (c == QChar(8)) s += QStringLiteral("\\b");
    else if (c.unicode() < 32) s += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    else s += c;
  }
  return s;
}

QString AnswerCodes(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      const QChar n = text[i + 1];
      if (n == u'r') out += QChar(13), ++i;
      else if (n == u'b') out += QChar(8), ++i;
      else if (n == u'\\') out += u'\\', ++i;
      else out += text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

QString FormatLine(const Line& l) {
  const QDateTime when = WallClock(l.when);
  const QDate d = when.date();
  const QTime t = when.time();
  // The date by hand: QDateTime::toString parses its format anew for every line.
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
  QString s;
  s.reserve(96 + l.hero.size() + l.answer.size() + l.monsterLine.size());
  s += QLatin1String(date);
  s += u',';
  s += CsvField(l.hero);
  for (int n : {l.heroLevel, l.level, l.group, l.problem}) s += u',' + QString::number(n);
  s += u',';
  s += CsvField(l.answer);
  s += u',';
  s += VerdictText(l.verdict);
  for (int n : {l.seconds, l.hpLost}) s += u',' + QString::number(n);
  s += u',';
  s += CsvField(l.monsterLine);
  return s;
}

bool ParseLine(QStringView text, Line* out, QChar separator) {
  Field f[kMostFields];
  int n = 0;
  if (!SplitCsv(text, separator, f, &n) || n < kFields) return false;
  // Spreadsheets may add empty columns after the last one.
  for (int i = kFields; i < n; ++i)
    if (!f[i].text.trimmed().isEmpty()) return false;
  Line l;
  if (!ParseWhen(f[0].text, &l.when)) return false;
  if (!ToInt(f[2].text, 0, 99, &l.heroLevel) || !ToInt(f[3].text, 1, 3, &l.level) || !ToInt(f[4].text, 0, 9999, &l.group) ||
      !ToInt(f[5].text, 0, 99, &l.problem) || !VerdictFromText(f[7].text.trimmed(), &l.verdict) ||
      !ToInt(f[8].text, 0, 86400, &l.seconds) || !ToInt(f[9].text, -32768, 32767, &l.hpLost))
    return false;
  l.hero = FieldText(f[1], true);
  l.answer = FieldText(f[6], true);
  l.monsterLine = FieldText(f[10], true);
  *out = std::move(l);
  return true;
}

ReadSummary ReadRecord(const QString& path, const std::function<void(const Line&)>& each, const std::atomic<bool>* cancel) {
  return ForEachLine(path, [&](QStringView, const Line* l) {
    if (l) each(*l);
  }, cancel);
}

ReadResult ReadRecordFile(const QString& path) {
  ReadResult r;
  static_cast<ReadSummary&>(r) = ReadRecord(path, [&](const Line& l) { r.lines.push_back(l); });
  return r;
}

QString RecordFolder(const GameState& st) { return SlotFolder(st, QStringLiteral("1")); }

QString RecordPath(const QString& folder, const QString& slotText) {
  return slotfiles::Find(folder, QStringLiteral("RECORD") + slotText + QStringLiteral(".CSV"));
}

bool AppendLines(const QString& path, const std::vector<Line>& lines, QString* error) {
  bool created = false;
  const int fd = slotfiles::OpenAppend(path, error, &created);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (error) *error = slotfiles::Reason(errno, path);
    ::close(fd);
    return false;
  }
  const off_t size = st.st_size;
  QByteArray out;
  if (size == 0) {
    out += kBom;  // so that spreadsheets read it as UTF-8
    out += HeaderLine().toUtf8() + "\r\n";
  } else if (!InOwnForm(fd, size)) {
    ::close(fd);
    return Rewrite(path, lines, error);
  } else {
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') out += "\r\n";
  }
  out += LinesBytes(lines);
  qsizetype done = 0;
  int err = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.constData() + done, size_t(out.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  if (err) {
    // Half a line would spoil the next one: the file goes back to where it was.
    if (::ftruncate(fd, size) != 0 && done > 0) err = err ? err : errno;
    if (created && size == 0) ::unlink(QFile::encodeName(path).constData());
    if (error) *error = slotfiles::Reason(err, path);
  }
  ::close(fd);
  return !err;
}

QString StartNewRecord(const QString& folder, const QString& slotText, const QDateTime& now) {
  const QString path = RecordPath(folder, slotText);
  // Only the slot's own regular file moves; a link stays where it is (and is refused on use).
  if (!Exists(path) || !slotfiles::Refusal(path).isEmpty()) return QString();
  const QString dir = path.left(path.lastIndexOf(u'/') + 1);
  const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target;
  for (int n = 0; n < 100; ++n) {
    target = dir + QStringLiteral("RECORD") + slotText + u'-' + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) +
             QStringLiteral(".CSV");
    if (!Exists(target)) break;
  }
  if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) return QString();
  // A file that differs from the record's name only in case is not this slot's record: the new
  // hero's record starts under the game's own name, so that it is never taken for it.
  const QString own = QStringLiteral("RECORD") + slotText + QStringLiteral(".CSV");
  if (!slotfiles::CaseVariants(folder, own).isEmpty()) {
    const int fd = ::open(QFile::encodeName(dir + own).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      const QByteArray head = kBom + HeaderLine().toUtf8() + "\r\n";
      const bool whole = ::write(fd, head.constData(), size_t(head.size())) == head.size();
      ::close(fd);
      if (!whole) ::unlink(QFile::encodeName(dir + own).constData());
    }
  }
  return target;
}

void KeepUnwrittenCount(QSettings& settings, const QString& recordPath, int count) {
  QStringList kept = settings.value(kUnwrittenKey).toStringList();
  const QString key = recordPath + u'\t';
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const QString& e) { return e.startsWith(key); }), kept.end());
  if (count > 0) kept << key + QString::number(count);
  if (kept.isEmpty()) settings.remove(kUnwrittenKey);
  else settings.setValue(kUnwrittenKey, kept);
  settings.sync();
}

std::vector<std::pair<QString, int>> TakeUnwrittenCounts(QSettings& settings) {
  std::vector<std::pair<QString, int>> out;
  for (const QString& e : settings.value(kUnwrittenKey).toStringList()) {
    const int tab = e.lastIndexOf(u'\t');
    bool ok = false;
    const int n = e.mid(tab + 1).toInt(&ok);
    if (tab > 0 && ok && n > 0) out.emplace_back(e.left(tab), n);
  }
  if (settings.contains(kUnwrittenKey)) {
    settings.remove(kUnwrittenKey);
    settings.sync();
  }
  return out;
}

QString UnwrittenNotice(const QString& recordPath, int count) {
  return QStringLiteral("前回のプレイで、学習の記録に書きこめなかった分が %1 回ありました。\n"
                        "その分は記録に残っていません。\n"
                        "記録のファイル：%2")
      .arg(count)
      .arg(QDir::toNativeSeparators(recordPath));
}

}  // namespace record

qint64 LearningRecorder::elapsedMs() const {
  if (clockMs) return clockMs();
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer.elapsed();
}

QDateTime LearningRecorder::dateTime() const {
  QDateTime t = now ? now() : QDateTime::currentDateTime();
  return t.addMSecs(-t.time().msec());
}

void NoteTurnStart(Game& g) {
  if (g.recorder) g.recorder->turnStart = g.recorder->elapsedMs();
}

namespace {

// At most this many answers wait for a disk that has room again; older ones are given up.
constexpr size_t kMostUnwritten = 10000;

// Tells the player once per run, with the battle's clock held meanwhile.
void WarnUnwritten(Game& g, const QString& path, const QString& why) {
  LearningRecorder& rec = *g.recorder;
  std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(path)), qPrintable(why));
  if (rec.warned || !g.dialogs) return;
  rec.warned = true;
  const QString kClock = QStringLiteral("Timer1");
  WindowModel* battle = g.pracw;
  const TimerSpec* clock = battle ? battle->timer(kClock) : nullptr;
  const bool running = clock && clock->enabled;
  if (running) battle->setTimerEnabled(kClock, false);
  g.dialogs->messageBox(QStringLiteral("学習の記録"),
                        QStringLiteral("学習の記録 %1 に答えを書きこめませんでした。\n%2\n"
                                       "ゲームはこのまま続けられます。\n"
                                       "書きこめなかった答えは、書きこめるようになったら書きこみます。")
                            .arg(slotfiles::Shown(path), why));
  if (running) battle->setTimerEnabled(kClock, true);
}

}  // namespace

void RecordTurn(Game& g, record::Verdict v, const QString& answer, const QString& monsterLine, int hpLost) {
  LearningRecorder* rec = g.recorder;
  const GameState& st = g.st;
  if (!rec || st.selectedSlot < 1 || st.selectedSlot > 8 || record::RecordFolder(st).isEmpty()) return;
  record::Line l;
  l.when = record::WallClock(rec->dateTime());
  l.hero = st.heroName.trimmed();
  l.heroLevel = st.heroLevel;
  const QString levelDir = QDir(st.problemDir).dirName();
  l.level = levelDir.isEmpty() ? 0 : levelDir.back().digitValue();
  if (l.level < 1 || l.level > 3) l.level = 1;
  l.group = st.mapMonsterGroups.inRange(st.battleGroup) ? int(qBound(0LL, NumericValue(st.mapMonsterGroups(st.battleGroup)), 9999LL)) : 0;
  l.problem = st.battleProblem;
  l.answer = record::AnswerText(answer);
  l.verdict = v;
  l.seconds = int(qBound(0LL, (rec->elapsedMs() - rec->turnStart + 500) / 1000, 86400LL));
  l.hpLost = hpLost;
  l.monsterLine = monsterLine;
  const QString path = record::RecordPath(record::RecordFolder(st), NumberText(st.selectedSlot));
  if (rec->unwrittenPath != path) {
    rec->unwritten.clear();
    rec->unwrittenPath = path;
  }
  // The answers that waited go first, in the same write.
  const size_t before = rec->unwritten.size();
  rec->unwritten.push_back(l);
  QString error;
  if (record::AppendLines(path, rec->unwritten, &error)) {
    rec->unwritten.clear();
    if (before && rec->keepUnwrittenCount) rec->keepUnwrittenCount(path, rec->dropped);
    return;
  }
  // The game goes on; the record is a help for teachers, never a reason to stop a battle.
  if (rec->unwritten.size() > kMostUnwritten) {
    rec->unwritten.erase(rec->unwritten.begin());
    ++rec->dropped;
  }
  if (rec->keepUnwrittenCount) rec->keepUnwrittenCount(path, int(rec->unwritten.size()) + rec->dropped);
  WarnUnwritten(g, path, error);
}

void NoteNewGame(Game& g, int slot) {
  if (!g.recorder || slot < 1 || slot > 8 || record::RecordFolder(g.st).isEmpty()) return;
  record::StartNewRecord(record::RecordFolder(g.st), NumberText(slot), g.recorder->dateTime());
}
