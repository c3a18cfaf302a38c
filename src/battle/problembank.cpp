#include "battle/problembank.h"

#include <QFile>
#include <QStringView>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "battle/typeset.h"
#include "shell/game.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"

namespace {

std::vector<QStringView> SplitLines(const QString& text) {
  std::vector<QStringView> out;
  out.reserve(std::size_t(text.size() / 16 + 4));
  const QStringView all(text);
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = all[i];
    if (c != u'\r' && c != u'\n') continue;
    out.push_back(all.mid(start, i - start));
    if (c == u'\r' && i + 1 < n && all[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) out.push_back(all.mid(start));
  return out;
}

// A field that must be a number as a whole (blanks around it allowed; empty reads as 0).
bool WholeValue(QStringView s, double* v) {
  s = s.trimmed();
  if (s.isEmpty()) {
    *v = 0;
    return true;
  }
  std::string t;
  if (ScanNumber(s, 0, &t) != s.size()) return false;
  *v = CNumber(t);
  return true;
}

// Rounded to the nearest integer, halves to the even neighbour.
bool ToInt16(double v, int16_t* out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < -32768 || r > 32767) return false;
  *out = int16_t(r);
  return true;
}

QChar FirstLower(QStringView line) { return line.isEmpty() ? QChar() : line[0].toLower(); }

// The first q stands for a comma.
QString WithComma(QStringView s) {
  QString out = s.toString();
  const qsizetype q = out.indexOf(u'q');
  if (q >= 0) out[q] = u',';
  return out;
}

class Parser {
 public:
  Parser(const QString& path, const QString& text, std::vector<DataError>* faults)
      : path_(path), lines_(SplitLines(text)), faults_(faults) {}

  ProblemFile run() {
    ProblemFile pf;
    pf.path = path_;
    const int n = int(lines_.size());
    // A control character (a NUL, say) is no text a pupil should see; tabs are blanks.
    for (int k = 0; k < n; ++k) {
      for (QChar c : lines_[k]) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F) {
          fault(k + 1, QStringLiteral("制御文字 (コード %1) があります: \"%2\"").arg(int(u)).arg(Excerpt(lines_[k].toString())));
          break;
        }
      }
    }
    while (i_ < n) {
      if (FirstLower(lines_[i_++]) != u'm') continue;  // text between records is comment
      if (pf.records.size() == 10) {
        fault(i_, QStringLiteral("11 問目の問題があります（1 つのファイルに入る問題は 10 問までです）"));
        break;
      }
      ProblemRecord r;
      r.startLine = i_;
      if (!section(u'p', r.part1, r.part1Lines)) {
        fault(r.startLine, QStringLiteral("問題の上段が p の行で閉じないうちにファイルが終わります"));
        break;
      }
      if (!section(u'a', r.part2, r.part2Lines)) {
        fault(r.startLine, QStringLiteral("問題の下段が a の行で閉じないうちにファイルが終わります"));
        break;
      }
      const int aLine = i_;
      while (i_ < n && lines_[i_].trimmed().isEmpty()) ++i_;
      if (i_ >= n) {
        fault(aLine, QStringLiteral("a の行のあとに数の行（制限時間,ダメージ,経験値,ゴールド）がありません"));
        break;
      }
      r.numbersLine = ++i_;
      numbers(lines_[i_ - 1], r);
      answers(r);
      pf.records.push_back(std::move(r));
    }
    return pf;
  }

 private:
  void fault(int line, const QString& message) {
    if (!faults_) throw DataError(path_, line, message);
    faults_->push_back(DataError(path_, line, message));
  }

  // Lines up to the one that starts with `end`; a later typeset or plain line replaces an
  // earlier one. False when the file ends first.
  bool section(char16_t end, QString* part, int* partLines) {
    while (i_ < int(lines_.size())) {
      const QStringView line = lines_[i_++];
      const QChar c = FirstLower(line);
      if (c == u'g') {
        part[1] = WithComma(line.mid(1));
        part[1].append(QChar(13));
        partLines[1] = i_;
      } else if (c == u't') {
        part[2] = line.mid(1).toString();
        partLines[2] = i_;
      } else if (c == end) {
        return true;
      }
    }
    return false;
  }

  // Time limit, damage, experience and gold: fields separated by commas or blanks.
  void numbers(QStringView line, ProblemRecord& r) {
    int16_t v[4] = {};
    int count = 0;
    const qsizetype n = line.size();
    qsizetype p = 0;
    for (;;) {
      while (p < n && IsBlank(line[p])) ++p;
      if (p >= n) break;
      const qsizetype start = p;
      while (p < n && line[p] != u',' && !IsBlank(line[p])) ++p;
      const QStringView field = line.mid(start, p - start);
      while (p < n && IsBlank(line[p])) ++p;
      if (p < n && line[p] == u',') ++p;
      if (count == 4) {
        fault(r.numbersLine, QStringLiteral("数の行に 5 つ目の値 \"%1\" があります（4 つまでです）").arg(Excerpt(field.toString())));
        break;
      }
      double d = 0;
      int16_t x = 0;
      if (!WholeValue(field, &d)) {
        fault(r.numbersLine, QStringLiteral("数の行の \"%1\" は数ではありません").arg(Excerpt(field.toString())));
      } else if (!ToInt16(d, &x)) {
        fault(r.numbersLine, QStringLiteral("数の行の \"%1\" は大きすぎます（-32768 から 32767 まで）").arg(Excerpt(field.toString())));
      }
      v[count++] = x;
    }
    if (count < 4)
      fault(r.numbersLine, QStringLiteral("数の行に 4 つの数（制限時間,ダメージ,経験値,ゴールド）がありません"));
    r.time = v[0];
    r.damage = v[1];
    r.exp = v[2];
    r.gold = v[3];
  }

  // Up to ten lines answer,value,message; a line shorter than 5 characters ends the list.
  void answers(ProblemRecord& r) {
    const int n = int(lines_.size());
    int k = 0;
    for (;;) {
      ++k;
      if (i_ >= n) break;  // the end of the file ends the list like a short line
      const QStringView line = lines_[i_++];
      if (line.size() < 5) {
        r.listEndIsRecordStart = FirstLower(line) == u'm';
        r.listEndHasComma = line.contains(u',');
        r.listEndLine = i_;
        break;
      }
      r.answersRead = k;
      const qsizetype c1 = line.indexOf(u',');
      const qsizetype c2 = c1 < 0 ? -1 : line.indexOf(u',', c1 + 1);
      if (c2 < 0) {
        fault(i_, QStringLiteral("解答の行に , が 2 つありません（解答,値,せりふ と書きます）"));
      } else {
        int16_t value = 0;
        const QStringView field = line.mid(c1 + 1, c2 - c1 - 1);
        if (!ToInt16(LeadingValue(field), &value))
          fault(i_, QStringLiteral("解答の値 \"%1\" は大きすぎます（-32768 から 32767 まで）").arg(Excerpt(field.toString())));
        r.answerTexts[k] = WithComma(line.left(c1));
        r.answerValues[k] = value;
        r.answerMessages[k] = line.mid(c2 + 1).toString();
        r.answerLines[k] = i_;
      }
      if (k == 10) break;
    }
    r.answerCount = k;
  }

  const QString& path_;
  std::vector<QStringView> lines_;
  std::vector<DataError>* faults_;
  int i_ = 0;  // index of the next line
};

QString ProblemDirOf(const GameState& st) {
  QString dir = st.problemDir;
  if (dir.endsWith(u'\\')) dir.chop(1);
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return dir;
}

void ClearSlot(GameState& st, int slot) {
  for (int p = 1; p <= 10; ++p) {
    for (int form = 1; form <= 2; ++form) {
      st.problemPart1(form, p, slot).clear();
      st.problemPart2(form, p, slot).clear();
    }
    st.problemTime(p, slot) = st.problemDamage(p, slot) = st.problemExp(p, slot) = st.problemGold(p, slot) = 0;
    for (int i = 1; i <= 10; ++i) {
      st.answerTexts(i, p, slot).clear();
      st.answerMessages(i, p, slot).clear();
      st.answerValues(i, p, slot) = 0;
    }
  }
}

// Codes with the line end and the backspace shown as \r and \b, cut short when long.
QString Shown(const QString& codes) {
  QString s = codes;
  s.replace(QChar(8), QStringLiteral("\\b"));
  return Excerpt(s, 60);
}

// What the engine keeps when `codes` are typed one by one on `target`.
QString TypedAs(Game& scratch, const QString& codes, int target) {
  TypesetCode(scratch, glyph::kLineEnd, target);
  for (QChar c : codes) {
    if (c == glyph::kLineEnd || c == glyph::kBackspace) continue;
    TypesetCode(scratch, c, target);
  }
  const QString typed = TypesetCode(scratch, glyph::kLineEnd, target);
  return typed == QString(glyph::kLineEnd) ? QString() : typed;
}

void CheckTypesetLine(const ProblemFile& pf, int p, const QString& line, int lineNo, int target, Game& scratch,
                      std::vector<DataError>& faults) {
  if (line.isEmpty()) return;
  const QString codes = line.endsWith(glyph::kLineEnd) ? line.chopped(1) : line;
  QString expected;
  for (QChar c : codes) {
    if (IsBlank(c)) continue;
    if (!IsGlyphCode(c) || c == glyph::kBackspace || c == glyph::kLineEnd) {
      faults.emplace_back(pf.path, lineNo,
                          QStringLiteral("問題 %1: 組版の行の '%2' は符号ではないので表示されません").arg(p).arg(Excerpt(QString(c))));
      continue;
    }
    expected += c;
  }
  if (target == 1 && codes.contains(u'['))
    faults.emplace_back(pf.path, lineNo,
                        QStringLiteral("問題 %1: 上段の組版の行に連立の [ は使えません（欄の高さが足りません）").arg(p));
  const QString typed = TypedAs(scratch, expected, target);
  if (typed != expected)
    faults.emplace_back(pf.path, lineNo,
                        QStringLiteral("問題 %1: 組版の行 \"%2\" はこのままでは組めません（\"%3\" として組まれます）")
                            .arg(p).arg(Shown(codes), Shown(typed)));
}

void CheckFile(const ProblemFile& pf, Game& scratch, std::vector<DataError>& faults) {
  if (pf.records.size() < 10)
    faults.emplace_back(pf.path, 0,
                        QStringLiteral("問題が %1 問しかありません（戦いでは 1 から 10 番の問題を順に出します）")
                            .arg(pf.records.size()));
  int p = 0;
  for (const ProblemRecord& r : pf.records) {
    ++p;
    if (r.part1[1].isEmpty() && r.part1[2].isEmpty())
      faults.emplace_back(pf.path, r.startLine,
                          QStringLiteral("問題 %1: 上段（p の行まで）に g の行も t の行もありません").arg(p));
    if (r.part2[1].isEmpty() && r.part2[2].isEmpty())
      faults.emplace_back(pf.path, r.startLine,
                          QStringLiteral("問題 %1: 下段（a の行まで）に g の行も t の行もありません").arg(p));
    CheckTypesetLine(pf, p, r.part1[1], r.part1Lines[1], 1, scratch, faults);
    CheckTypesetLine(pf, p, r.part2[1], r.part2Lines[1], 2, scratch, faults);
    if (r.time <= 0)
      faults.emplace_back(pf.path, r.numbersLine, QStringLiteral("問題 %1: 制限時間が 0 秒以下です").arg(p));
    if (r.damage < 0 || r.exp < 0 || r.gold < 0)
      faults.emplace_back(pf.path, r.numbersLine,
                          QStringLiteral("問題 %1: ダメージ、経験値、ゴールドに負の数があります").arg(p));
    bool right = false;
    QStringList seen;
    for (int k = 1; k <= r.answersRead; ++k) {
      const int line = r.answerLines[k];
      if (line == 0) continue;  // already reported as malformed
      const QString& text = r.answerTexts[k];
      if (text.isEmpty()) {
        faults.emplace_back(pf.path, line, QStringLiteral("問題 %1: 解答が空です（どの入力とも一致しません）").arg(p));
        continue;
      }
      const QString typed = TypedAs(scratch, text, 3);
      const bool typeable = typed == text;
      if (!typeable)
        faults.emplace_back(pf.path, line,
                            QStringLiteral("問題 %1: 解答 \"%2\" はキーで入力できません（入力すると \"%3\" になります）")
                                .arg(p).arg(Shown(text), Shown(typed)));
      if (seen.contains(text))
        faults.emplace_back(pf.path, line,
                            QStringLiteral("問題 %1: 解答 \"%2\" は 2 度目です（後のものは使われません）").arg(p).arg(Shown(text)));
      seen << text;
      if (r.answerValues[k] == -1 && typeable) right = true;
    }
    if (!right)
      faults.emplace_back(pf.path, r.startLine, QStringLiteral("問題 %1: 入力できる正解（値 -1）の解答がありません").arg(p));
    if (r.listEndHasComma)
      faults.emplace_back(pf.path, r.listEndLine,
                          QStringLiteral("問題 %1: この行は 5 文字に満たないので解答にならず、解答の並びがここで終わります"
                                         "（7,-1, のように 2 つ目の , まで書きます）").arg(p));
    if (r.listEndIsRecordStart)
      faults.emplace_back(pf.path, r.listEndLine,
                          QStringLiteral("問題 %1: 解答の並びが次の問題の m の行で終わるので、その問題は読み飛ばされます"
                                         "（間に空の行を入れてください）").arg(p));
  }
}

}  // namespace

ProblemFile ParseProblemText(const QString& path, const QString& text, std::vector<DataError>* faults) {
  // A problem file is a few kilobytes; a huge one is a mistake and is not looked through.
  if (text.size() > TextRecordFile::kLargestDataFile) {
    DataError e(path, 0, QStringLiteral("ファイルが大きすぎます (%1 文字、%2 まで)").arg(text.size()).arg(TextRecordFile::kLargestDataFile));
    if (!faults) throw e;
    faults->push_back(e);
    return ProblemFile{path, {}};
  }
  return Parser(path, text, faults).run();
}

ProblemFile ReadProblemFile(const QString& path, std::vector<DataError>* faults) {
  QByteArray bytes;
  try {
    bytes = gamefiles::readDataFile(path, QStringLiteral("問題ファイルがないか、読めません"));
  } catch (const DataError& e) {
    if (!faults) throw;
    faults->push_back(e);
    return ProblemFile{path, {}};
  }
  return ParseProblemText(path, cp932::decode(bytes), faults);
}

bool IsMonNumber(const QString& text) {
  if (text.isEmpty() || text.size() > 3) return false;
  int v = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v >= 1 && v <= 64;
}

QString ProblemFileName(const QString& monNumber) { return QStringLiteral("MON") + monNumber + QStringLiteral(".DAT"); }

void StoreProblemRecord(GameState& st, int slot, int p, const ProblemRecord& r) {
  for (int form = 1; form <= 2; ++form) {
    st.problemPart1(form, p, slot) = r.part1[form];
    st.problemPart2(form, p, slot) = r.part2[form];
  }
  st.problemTime(p, slot) = r.time;
  st.problemDamage(p, slot) = r.damage;
  st.problemExp(p, slot) = r.exp;
  st.problemGold(p, slot) = r.gold;
  for (int i = 1; i <= 10; ++i) {
    st.answerTexts(i, p, slot) = r.answerTexts[i];
    st.answerValues(i, p, slot) = r.answerValues[i];
    st.answerMessages(i, p, slot) = r.answerMessages[i];
  }
  st.answerCount(p, slot) = int16_t(r.answerCount);
}

void LoadProblemBank(Game& g, int slot) {
  GameState& st = g.st;
  if (slot < 1 || slot > 4) throw std::out_of_range("bank slot outside 1..4");
  ClearSlot(st, slot);
  const QString number = st.mapMonsterGroups(slot);
  try {
    if (!IsMonNumber(number)) {
      QString mapDir = st.mapDir;
      if (!mapDir.isEmpty() && !mapDir.endsWith(u'/')) mapDir += u'/';
      throw DataError(gamefiles::resolve(mapDir, QStringLiteral("MAP") + st.mapId + QStringLiteral(".DAT")), 0,
                      QStringLiteral("モンスターの番号 \"%1\" は 1 から 64 の数字ではありません").arg(Excerpt(number)));
    }
    const ProblemFile pf = ReadProblemFile(gamefiles::resolve(ProblemDirOf(st), ProblemFileName(number)));
    int p = 0;
    for (const ProblemRecord& r : pf.records) StoreProblemRecord(st, slot, ++p, r);
    st.problemCount(slot) = int16_t(p);
    st.loadedGroups(slot) = number;
  } catch (const DataError&) {
    st.loadedGroups(slot).clear();
    st.problemCount(slot) = 0;
    for (int p = 1; p <= 10; ++p) st.answerCount(p, slot) = 0;
    throw;
  }
}

void CheckProblemText(const QString& path, const QString& text, std::vector<DataError>& faults) {
  auto scratch = std::make_unique<Game>();
  CheckFile(ParseProblemText(path, text, &faults), *scratch, faults);
}

void CheckProblemBanks(const QString& gameDir, const QStringList& monNumbersUsedByMaps,
                       std::vector<DataError>& faults) {
  QString root = gameDir;
  if (!root.isEmpty() && !root.endsWith(u'/')) root += u'/';
  auto scratch = std::make_unique<Game>();
  QStringList done;
  for (const QString& number : monNumbersUsedByMaps) {
    if (done.contains(number)) continue;
    done << number;
    if (!IsMonNumber(number)) continue;  // the map checker names it with its file and line
    for (int level = 1; level <= 3; ++level) {
      const QString path = gamefiles::resolve(root, QStringLiteral("MON3%1/").arg(level) + ProblemFileName(number));
      QByteArray bytes;
      try {
        bytes = gamefiles::readDataFile(path, QStringLiteral("問題ファイルがありません（地図がこの番号のモンスターを出します）"));
      } catch (const DataError& e) {
        faults.push_back(e);
        continue;
      }
      CheckFile(ParseProblemText(path, cp932::decode(bytes), &faults), *scratch, faults);
    }
  }
}
