#include "shell/notebook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "battle/typeset.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "text/errors.h"
#include "text/gamefiles.h"
#include "text/slotfiles.h"
#include "text/textutil.h"

namespace notebook {

namespace {

const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";

QString NoteHeader() { return QStringLiteral("日時,問題のレベル,グループ,問題"); }

bool InkBox(const QImage& img, QRect* box) {
  QRect b;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] & 0xffffff) != 0) b |= QRect(x, y, 1, 1);
  }
  *box = b;
  return !b.isEmpty();
}

// Closing punctuation hangs at the end of a row rather than begin the next.
QString Esc(const QString& s) { return s.toHtmlEscaped(); }

QString FullWidth(int n) {
  QString s = QString::number(n);
  for (QChar& c : s)
    if (c.isDigit()) c = QChar(char16_t(0xFF10 + c.digitValue()));
  return s;
}

QByteArray Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// A picture at twice its size (the glyphs are 8 x 16 pixels), as a data URL.
QString ImgTag(const QImage& img, const QString& alt) {
  if (img.isNull()) return QString();
  const QImage big = img.scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\" alt=\"%4\">")
      .arg(QString::fromLatin1(Png(big).toBase64()))
      .arg(big.width())
      .arg(big.height())
      .arg(Esc(alt));
}

QImage Cropped(const QImage& img, int margin) {
  QRect box;
  if (img.isNull() || !InkBox(img, &box)) return QImage();
  return img.copy(box.adjusted(-margin, -margin, margin, margin));
}

}  // namespace

bool Missed(record::Verdict v) {
  using record::Verdict;
  return v == Verdict::Wrong || v == Verdict::Unlisted || v == Verdict::TimeUp || v == Verdict::Fled || v == Verdict::Caught;
}

std::vector<Entry> Collect(const std::vector<record::Line>& lines, const std::vector<Review>& reviews) {
  std::map<std::tuple<int, int, int>, Entry> byProblem;
  for (const record::Line& l : lines) {
    if (!Missed(l.verdict) || l.problem < 1 || l.problem > 10) continue;
    Entry& e = byProblem[{l.level, l.group, l.problem}];
    e.level = l.level;
    e.group = l.group;
    e.problem = l.problem;
    ++e.misses;
    // Lines are in the order written; a clock set back still counts the later line as newer.
    e.lastMiss = l.when;
    e.lastVerdict = l.verdict;
    if ((l.verdict == record::Verdict::Wrong || l.verdict == record::Verdict::Unlisted) && !l.answer.isEmpty()) e.lastAnswer = l.answer;
  }
  for (const Review& r : reviews) {
    auto it = byProblem.find({r.level, r.group, r.problem});
    if (it != byProblem.end() && (!it->second.reviewed.isValid() || r.when > it->second.reviewed)) it->second.reviewed = r.when;
  }
  std::vector<Entry> out;
  for (auto& [k, e] : byProblem) out.push_back(e);
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.lastMiss > b.lastMiss; });
  return out;
}

QString NotePath(const QString& folder, const QString& slotText) {
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return slotfiles::Find(dir, QStringLiteral("NOTE") + slotText + QStringLiteral(".CSV"));
}

std::vector<Review> ReadNotes(const QString& path) {
  std::vector<Review> out;
  // A regular file of the slots' folder only, never through a link; a note file is small, a
  // huge one is not ours.
  QString why;
  QByteArray bytes = slotfiles::ReadWhole(path, 4 << 20, &why);
  if (!why.isEmpty()) return out;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  for (QByteArray b : bytes.split('\n')) {
    if (b.endsWith('\r')) b.chop(1);
    const QStringList f = QString::fromUtf8(b).split(u',');
    if (f.size() != 4) continue;
    Review r;
    r.when = QDateTime::fromString(f[0], QString::fromLatin1(kDateFormat));
    bool a = false, b2 = false, c = false;
    r.level = f[1].toInt(&a);
    r.group = f[2].toInt(&b2);
    r.problem = f[3].toInt(&c);
    if (!r.when.isValid() || !a || !b2 || !c || r.level < 1 || r.level > 3 || r.group < 0 || r.group > 9999 || r.problem < 1 ||
        r.problem > 10)
      continue;
    AddReview(out, r);
  }
  return out;
}

void AddReview(std::vector<Review>& reviews, const Review& r) {
  for (Review& o : reviews)
    if (o.level == r.level && o.group == r.group && o.problem == r.problem) {
      if (r.when > o.when) o.when = r.when;
      return;
    }
  reviews.push_back(r);
}

bool WriteNotes(const QString& path, const std::vector<Review>& reviews, QString* error) {
  QByteArray out = "\xEF\xBB\xBF";
  out += NoteHeader().toUtf8() + "\r\n";
  for (const Review& r : reviews)
    out += QStringLiteral("%1,%2,%3,%4\r\n")
               .arg(r.when.toString(QString::fromLatin1(kDateFormat)))
               .arg(r.level)
               .arg(r.group)
               .arg(r.problem)
               .toUtf8();
  return slotfiles::ReplaceWhole(path, out, error);
}

std::map<int, QString> Explanations(const QString& text, const std::vector<ProblemRecord>& records) {
  static const QRegularExpression kLineEnds(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = text.split(kLineEnds);
  std::map<int, QString> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int from = records[i].startLine;  // 1-based: the m line
    const int to = i + 1 < records.size() ? records[i + 1].startLine - 1 : int(lines.size());
    for (int k = from; k < to && k < lines.size(); ++k) {
      const QString line = lines[k].trimmed();
      if (line.startsWith(QStringLiteral("#解説"))) {
        out[int(i) + 1] = line.mid(3).trimmed();
        break;
      }
    }
  }
  return out;
}

void ProblemFiles::readFile(int level, int group) {
  read_[{level, group}] = true;
  QString dir = appDir_;
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  const QString path = gamefiles::resolve(dir, QStringLiteral("MON3%1/MON%2.DAT").arg(level).arg(group));
  QString error;
  std::vector<ProblemRecord> records;
  std::map<int, QString> explanations;
  QStringList titles;
  try {
    const QString text = cp932::decode(gamefiles::readDataFile(path, QStringLiteral("問題ファイルがないか、読めません")));
    std::vector<DataError> faults;
    records = ParseProblemText(path, text, &faults).records;
    explanations = Explanations(text, records);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    static const QRegularExpression kTitle(QStringLiteral("^[mM]\\s*[0-9]*\\s*"));
    for (const ProblemRecord& r : records) {
      const QString m = r.startLine >= 1 && r.startLine <= lines.size() ? lines[r.startLine - 1] : QString();
      titles << m.mid(int(kTitle.match(m).capturedLength())).trimmed().left(24);
    }
  } catch (const DataError& e) {
    error = e.toString();
  }
  for (int p = 1; p <= 10; ++p) {
    Problem pr;
    if (p <= int(records.size())) {
      pr.found = true;
      pr.record = records[p - 1];
      pr.title = titles.value(p - 1);
      pr.explanation = explanations.count(p) ? explanations[p] : QString();
      const int places = qBound(0, pr.record.answersRead, 10);
      for (int i = 1; i <= places && pr.rightAnswer.isEmpty(); ++i)
        if (pr.record.answerValues[i] == -1) pr.rightAnswer = pr.record.answerTexts[i];
    } else {
      pr.error = error.isEmpty() ? QStringLiteral("%1: %2 問目がありません").arg(QDir::toNativeSeparators(path)).arg(p) : error;
    }
    problems_[{level, group, p}] = pr;
  }
}

const Problem& ProblemFiles::get(int level, int group, int problem) {
  if (!read_.count({level, group})) readFile(level, group);
  auto it = problems_.find({level, group, problem});
  if (it == problems_.end()) {
    Problem missing;
    missing.error = QStringLiteral("%1 問目はありません").arg(problem);
    it = problems_.emplace(std::make_tuple(level, group, problem), missing).first;
  }
  return it->second;
}

QStringList Rows(const QString& text, int columns) { return WrapRows(text, columns, RowMeasure::Columns); }

Painter::Painter(std::unique_ptr<Game> g) : g_(std::move(g)) {}
Painter::~Painter() = default;

bool Painter::ready() const { return g_ && !g_->sheets.glyphs.isNull(); }

Painter::ProblemPictures Painter::problem(const ProblemRecord& r, int group) {
  ProblemPictures out;
  if (!ready()) {
    out.plain1 = r.part1[2];
    out.plain2 = r.part2[2];
    return out;
  }
  Game& g = *g_;
  GameState& st = g.st;
  StoreProblemRecord(st, 1, 1, r);
  st.mapMonsterGroups(1) = QString::number(group);
  st.problemCount(1) = 1;
  st.battleGroup = 1;
  st.battleProblem = 1;
  ShowProblem(g);
  const BattleCanvases& b = g.battle;
  if (b.pracg1Visible) out.part1 = b.pracg1.screen.copy();
  else out.plain1 = b.pract1;
  if (b.pracg2Visible) out.part2 = b.pracg2.screen.copy();
  else out.plain2 = b.pract2;
  out.monster = b.mp.screen.copy();
  return out;
}

QImage Painter::answerBox(const QString& codes) {
  if (!ready()) return QImage();
  Game& g = *g_;
  TypesetCode(g, glyph::kLineEnd, 3);
  ClearTypesetCanvas(g, 3);
  for (QChar c : codes)
    if (c != glyph::kLineEnd) TypesetCode(g, c, 3);
  // The line end takes the cursor away and leaves the layout closed.
  TypesetCode(g, glyph::kLineEnd, 3);
  return TypesetCanvas(g, 3).screen.convertToFormat(QImage::Format_RGB32);
}

QImage Painter::answerInk(const QString& codes, int margin) { return Cropped(answerBox(codes), margin); }

std::unique_ptr<Game> ScratchOf(const Game& g) {
  auto s = std::make_unique<Game>();
  s->st = g.st;
  s->sheets = g.sheets;
  return s;
}

std::unique_ptr<Game> ScratchFromFolder(const QString& gameDir) {
  auto g = std::make_unique<Game>();
  try {
    SetDirectories(*g, gameDir);
    CheckReport faults;  // the glyphs and the monster sheet are what matter here
    LoadStaticData(*g, &faults);
    LoadSheets(*g);
  } catch (const DataError&) {
    return nullptr;
  }
  return g;
}

QString DayText(const QDate& d) {
  return FullWidth(d.month()) + QStringLiteral("月") + FullWidth(d.day()) + QStringLiteral("日");
}

QString VerdictWords(record::Verdict v) {
  using record::Verdict;
  switch (v) {
    case Verdict::Wrong:
    case Verdict::Unlisted: return QStringLiteral("まちがえた");
    case Verdict::TimeUp: return QStringLiteral("時間切れ");
    case Verdict::Fled: return QStringLiteral("逃げた");
    case Verdict::Caught: return QStringLiteral("逃げられなかった");
    default: return QString();
  }
}

QString LevelName(int level) {
  switch (level) {
    case 1: return QStringLiteral("初級");
    case 2: return QStringLiteral("中級");
    case 3: return QStringLiteral("上級");
  }
  return QStringLiteral("－");
}

QString ReportSection(const std::vector<Entry>& entries, ProblemFiles& files, Painter* painter) {
  QString h = QStringLiteral("<h2>ふりかえりノート</h2>\n");
  if (entries.empty()) {
    h += QStringLiteral("<p>まちがえた問題・逃げた問題はありません。</p>\n");
    return h;
  }
  int done = 0;
  for (const Entry& e : entries) done += e.done() ? 1 : 0;
  h += QStringLiteral("<p>まちがえた・時間切れ・逃げた問題 %1 問（新しい順）。そのうちノートで解き直して正解した「復習ずみ」は %2 問です。</p>\n")
           .arg(entries.size())
           .arg(done);
  // The page lists the newest problems only: the help window lays a long page out on the
  // interface thread, and the notebook in the game holds them all.
  constexpr size_t kMostRows = 100;
  const size_t rows = std::min(entries.size(), kMostRows);
  if (rows < entries.size())
    h += QStringLiteral("<p>ここには新しい %1 問を載せています。ほかの %2 問は、ゲームの「ふりかえりノート」（N キー）で見られます。</p>\n")
             .arg(rows)
             .arg(entries.size() - rows);
  const QString head = QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>問題</th><th>最後</th><th>最後の答え</th>"
                                      "<th>正しい答え</th><th>解説</th><th>復習</th></tr>\n");
  // The help window lays a table out whole before it draws any of it: a long list goes in
  // tables of a few dozen rows, each with its header.
  constexpr size_t kRowsPerTable = 50;
  for (size_t row = 0; row < rows; ++row) {
    const Entry& e = entries[row];
    if (row % kRowsPerTable == 0) h += (row ? QStringLiteral("</table>\n") : QString()) + head;
    const Problem& p = files.get(e.level, e.group, e.problem);
    QString problem = QStringLiteral("%1 MON%2 の %3 問目").arg(LevelName(e.level)).arg(e.group).arg(e.problem);
    if (p.found && !p.title.isEmpty()) problem += QStringLiteral("<br><b>") + Esc(p.title) + QStringLiteral("</b>");
    if (p.found && painter && painter->ready()) {
      const Painter::ProblemPictures pics = painter->problem(p.record, e.group);
      for (const auto& [img, plain] : {std::make_pair(pics.part1, pics.plain1), std::make_pair(pics.part2, pics.plain2)}) {
        const QImage ink = Cropped(img, 3);
        if (!ink.isNull()) problem += QStringLiteral("<br>") + ImgTag(ink, QStringLiteral("問題"));
        else if (!plain.isEmpty()) problem += QStringLiteral("<br>") + Esc(plain);
      }
    } else if (p.found) {
      problem += QStringLiteral("<br>") + Esc(p.record.part1[2]) + QStringLiteral("<br>") + Esc(p.record.part2[2]);
    }
    const QString when = QStringLiteral("%1<br>%2").arg(e.lastMiss.toString(QStringLiteral("M/d H:mm")), VerdictWords(e.lastVerdict)) +
                         (e.misses > 1 ? QStringLiteral("<br><span class=\"small\">（%1 回）</span>").arg(e.misses) : QString());
    // An answer drawn once: as the battle typesets it, or as its codes when it cannot be drawn.
    auto answerCell = [&](const QString& recordText) {
      if (recordText.isEmpty()) return QStringLiteral("<span class=\"small\">（答えていない）</span>");
      const QImage ink = painter ? painter->answerInk(record::AnswerCodes(recordText), 3) : QImage();
      if (!ink.isNull()) return ImgTag(ink, recordText);
      return QStringLiteral("<span class=\"code\">%1</span>").arg(Esc(recordText));
    };
    const QString right = p.found ? answerCell(record::AnswerText(p.rightAnswer)) : QStringLiteral("<span class=\"small\">%1</span>").arg(Esc(p.error));
    const QString explanation = p.explanation.isEmpty() ? QStringLiteral("<span class=\"small\">（解説なし）</span>") : Esc(p.explanation);
    const QString review = e.done() ? QStringLiteral("<b>復習ずみ</b><br><span class=\"small\">%1</span>").arg(e.reviewed.toString(QStringLiteral("M/d H:mm")))
                                    : QStringLiteral("－");
    h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
             .arg(problem, when, answerCell(e.lastAnswer), right, explanation, review);
  }
  h += QStringLiteral("</table>\n");
  return h;
}

int CurrentLevel(const Game& g) {
  const QString levelDir = QDir(g.st.problemDir).dirName();
  const int level = levelDir.isEmpty() ? 0 : levelDir.back().digitValue();
  return level >= 1 && level <= 3 ? level : 1;
}

QString NotePathOf(const Game& g) {
  const GameState& st = g.st;
  if (st.selectedSlot < 1 || st.selectedSlot > 8) return QString();
  const QString folder = record::RecordFolder(st);
  if (folder.isEmpty()) return QString();
  return NotePath(folder, NumberText(st.selectedSlot));
}

namespace {

std::vector<Entry> EntriesOf(const Game& g) {
  const GameState& st = g.st;
  if (!g.recorder || st.selectedSlot < 1 || st.selectedSlot > 8 || record::RecordFolder(st).isEmpty()) return {};
  const record::ReadResult r = record::ReadRecordFile(record::RecordPath(record::RecordFolder(st), NumberText(st.selectedSlot)));
  return Collect(r.lines, ReadNotes(NotePathOf(g)));
}

}  // namespace

bool HasEntries(const Game& g) { return !EntriesOf(g).empty(); }

bool Waits(const Game& g, int level, int group, int problem) {
  for (const Entry& e : EntriesOf(g))
    if (e.level == level && e.group == group && e.problem == problem) return !e.done();
  return false;
}

}  // namespace notebook
