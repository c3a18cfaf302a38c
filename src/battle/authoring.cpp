#include "battle/authoring.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

#include "battle/problembank.h"
#include "battle/typeset.h"
#include "battle/typesetzoom.h"
#include "battle/valuejudge.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "text/gamefiles.h"

namespace {

QString WithSlash(const QString& dir) { return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/'; }

QStringList RightAnswers(const ProblemRecord& r, int except = 0) {
  QStringList rights;
  for (int i = 1; i <= r.answersRead; ++i)
    if (i != except && r.answerValues[i] == -1 && !r.answerTexts[i].isEmpty()) rights << r.answerTexts[i];
  return rights;
}

// The listed answer's value against the right answers': for a right answer, the other right
// ones (or itself when it stands alone).
bool ListedSameAsRight(const ProblemRecord& r, int i) {
  QStringList rights = RightAnswers(r, i);
  if (rights.isEmpty() && r.answerValues[i] == -1) rights << r.answerTexts[i];
  return valuejudge::SameAsAny(r.answerTexts[i], rights);
}

// The glyph sheet and its table are required; the monster sheet only adds the portrait.
void LoadBattleSheets(Game& g, const QString& gameDir) {
  SetDirectories(g, gameDir);
  CheckReport report;  // tables that have nothing to do with the battle pictures do not matter here
  LoadStaticData(g, &report);
  for (const DataError& e : report.faults)
    if (e.file().endsWith(QStringLiteral("numxy.dat"), Qt::CaseInsensitive)) throw e;
  LoadSheets(g);
  if (g.sheets.glyphs.isNull())
    throw DataError(gamefiles::resolve(g.st.graphicsDir, QStringLiteral("glyphs.png")), 0, QStringLiteral("字形の絵がありません"));
}

QString Escape(const QString& codes) {
  QString s = codes;
  s.replace(u'\\', QStringLiteral("\\\\"));
  s.replace(glyph::kLineEnd, QStringLiteral("\\r"));
  s.replace(glyph::kBackspace, QStringLiteral("\\b"));
  return s;
}

bool FontsAvailable(QTextStream& out) {
  if (QGuiApplication::instance()) return true;
  out << "文字を描くには QGuiApplication が必要です\n";
  return false;
}

QFont Font(const char* family, int px, bool bold = false) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

const QColor kCyan(0, 255, 255);
const QColor kRight(96, 224, 96);
const QColor kWrong(255, 128, 96);

// The battle window's problem area, in its own pixel positions (twips / 15).
void PaintProblemArea(QPainter& p, const Game& g, int top) {
  const BattleCanvases& b = g.battle;
  const GameState& st = g.st;
  const int slot = st.battleGroup, n = st.battleProblem;
  p.drawImage(16, top + 4, b.mp.backing);
  p.setFont(Font("IPAPGothic", 15));
  p.setPen(QColor(255, 0, 0));
  p.drawText(QRect(56, top + 16, 257, 17), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("モンスターが問題を出してきた！！"));
  p.setPen(Qt::white);
  p.drawText(QRect(320, top + 4, 65, 17), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("制限時間"));
  p.drawText(QRect(320, top + 24, 73, 17), Qt::AlignCenter, QString::number(st.problemTime(n, slot)) + QStringLiteral(" 秒"));
  p.setPen(kCyan);
  p.drawRect(316, top + 2, 76, 40);
  p.drawRect(8, top + 46, 384, 154);
  // As the battle window shows the problem at scale 1, zoomed to its boxes.
  if (b.pracg1Visible) p.drawImage(16, top + 48, BattleTypesetPicture(g, 1, 1));
  if (b.pracg2Visible) p.drawImage(16, top + 106, BattleTypesetPicture(g, 2, 1));
  p.setPen(Qt::white);
  p.setFont(Font("IPAPGothic", 16));
  const int wrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;
  if (b.pract1Visible) p.drawText(QRect(16, top + 48, 369, 41), wrap, b.pract1);
  if (b.pract2Visible) p.drawText(QRect(16, top + 96, 369, 97), wrap, b.pract2);
}

}  // namespace

int TypesetToPng(const QString& gameDir, const QString& codes, const QString& outPng, QTextStream& out) {
  auto g = std::make_unique<Game>();
  try {
    LoadBattleSheets(*g, gameDir);
  } catch (const DataError& e) {
    out << e.toString() << '\n';
    return 1;
  }
  // As answer entry opens: reset, then the cursor at the start.
  TypesetCode(*g, glyph::kLineEnd, 3);
  QString kept = TypesetCode(*g, QChar(), 3);
  for (QChar c : record::AnswerCodes(codes)) kept = TypesetCode(*g, c, 3);
  if (!TypesetCanvas(*g, 3).screen.save(outPng, "PNG")) {
    out << outPng << ": 書き込めません\n";
    return 1;
  }
  out << Escape(kept) << '\n';
  return 0;
}

int RenderBank(const QString& gameDir, const QString& monFile, const QString& outDir, QTextStream& out) {
  if (!FontsAvailable(out)) return 1;
  const QString path = QFileInfo::exists(monFile) ? monFile : gamefiles::resolve(WithSlash(gameDir), monFile);
  auto g = std::make_unique<Game>();
  ProblemFile pf;
  std::vector<DataError> faults;
  try {
    LoadBattleSheets(*g, gameDir);
    const QString text = cp932::decode(gamefiles::readDataFile(path, QStringLiteral("問題ファイルがないか、読めません")));
    pf = ParseProblemText(path, text);
    CheckProblemText(path, text, faults);
  } catch (const DataError& e) {
    out << e.toString() << '\n';
    return 1;
  }
  if (!QDir().mkpath(outDir)) {
    out << outDir << ": フォルダを作れません\n";
    return 1;
  }
  static const QRegularExpression monName(QStringLiteral("^MON(\\d+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  const QString base = QFileInfo(path).fileName();
  const QRegularExpressionMatch m = monName.match(base);
  const QString number = m.hasMatch() && IsMonNumber(m.captured(1)) ? m.captured(1) : QString();

  GameState& st = g->st;
  st.mapMonsterGroups(1) = number;
  st.battleGroup = 1;
  int p = 0;
  for (const ProblemRecord& r : pf.records) {
    ++p;
    StoreProblemRecord(st, 1, p, r);
    st.battleProblem = int16_t(p);
    g->battle.mp.screen.fill(Qt::black);
    g->battle.mp.backing.fill(Qt::black);
    ShowProblem(*g);

    const int headH = 26, areaH = 206, rowH = 99;
    int shownAnswers = 0;
    for (int i = 1; i <= r.answersRead; ++i) shownAnswers += r.answerLines[i] ? 1 : 0;
    QImage pic(640, headH + areaH + rowH * shownAnswers + 30, QImage::Format_RGB32);
    pic.fill(Qt::black);
    QPainter painter(&pic);
    painter.setPen(Qt::white);
    painter.setFont(Font("IPAPGothic", 14));
    painter.drawText(QRect(8, 2, 624, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1  問題 %2 （%3 行目）   ダメージ %4   経験値 %5   ゴールド %6")
                         .arg(base).arg(p).arg(r.startLine).arg(r.damage).arg(r.exp).arg(r.gold));
    PaintProblemArea(painter, *g, headH);

    int y = headH + areaH;
    for (int i = 1; i <= r.answersRead; ++i) {
      if (!r.answerLines[i]) continue;
      TypesetCode(*g, glyph::kLineEnd, 3);
      ClearTypesetCanvas(*g, 3);
      for (QChar c : r.answerTexts[i]) TypesetCode(*g, c, 3);
      TypesetCode(*g, glyph::kLineEnd, 3);
      const bool right = r.answerValues[i] == -1;
      painter.drawImage(12, y + 5, TypesetCanvas(*g, 3).backing);
      painter.setPen(right ? kRight : kCyan);
      painter.drawRect(8, y + 1, 288, 96);
      if (right) painter.drawRect(9, y + 2, 286, 94);
      painter.setPen(right ? kRight : kWrong);
      painter.setFont(Font("IPAPGothic", 16, true));
      // Where a listed wrong answer or hint means a right value, the listing overrides the judge.
      const bool overrides = !right && ListedSameAsRight(r, i);
      painter.drawText(QRect(306, y + 4, 326, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       right ? QStringLiteral("○ 正解")
                             : QStringLiteral("× ダメージ %1").arg(r.answerValues[i]) +
                                   (overrides ? QStringLiteral("　（値は正解と同じ）") : QString()));
      painter.setPen(QColor(160, 160, 160));
      painter.setFont(Font("IPAGothic", 13));
      painter.drawText(QRect(306, y + 26, 326, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 行目: %2").arg(r.answerLines[i]).arg(r.answerTexts[i]));
      painter.setPen(Qt::white);
      painter.setFont(Font("IPAPGothic", 15));
      painter.drawText(QRect(306, y + 46, 326, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                       r.answerMessages[i]);
      y += rowH;
    }
    painter.setPen(QColor(160, 160, 160));
    painter.setFont(Font("IPAPGothic", 14));
    painter.drawText(QRect(8, y + 4, 624, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("正解と同じ値のほかの形: 形ちがい（ダメージなし）   ほかの答え・時間切れ: ダメージ %1").arg(r.damage));
    painter.end();

    const QString outPng = QDir(outDir).filePath(QStringLiteral("%1_%2.png").arg(QFileInfo(base).completeBaseName()).arg(p, 2, 10, QChar(u'0')));
    if (!pic.save(outPng, "PNG")) {
      out << outPng << ": 書き込めません\n";
      return 1;
    }
    out << outPng << '\n';
  }
  for (const DataError& e : faults) out << e.toString() << '\n';
  return faults.empty() ? 0 : 1;
}

namespace {

// A source bank is UTF-8; the game folder's banks are code page 932.
QString DecodeBank(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? cp932::decode(bytes) : text;
}

QString JudgeLine(const ProblemRecord& r, const QString& codes) {
  int found = 0;
  for (int i = 1; i <= qMin(r.answerCount, 10) && !found; ++i)
    if (r.answerTexts[i] == codes) found = i;
  const valuejudge::Reading reading = valuejudge::Read(codes);
  QString verdict;
  bool same = false;
  if (found) {
    verdict = r.answerValues[found] == -1 ? QStringLiteral("正解") : QStringLiteral("誤答 %1").arg(r.answerValues[found]);
    same = ListedSameAsRight(r, found);
  } else {
    same = valuejudge::SameAsAny(codes, RightAnswers(r));
    verdict = same ? QStringLiteral("形ちがい") : QStringLiteral("想定外");
  }
  const QString value = !reading ? QStringLiteral("読めない") : same ? QStringLiteral("同値") : QStringLiteral("別値");
  return verdict + u'\t' + value + u'\t' + valuejudge::Describe(reading);
}

}  // namespace

int JudgeAnswers(const QString& gameDir, const QString& monFile, const QString& problem, const QStringList& codes,
                 QTextStream& in, QTextStream& out) {
  const QString path = QFileInfo::exists(monFile) ? monFile : gamefiles::resolve(WithSlash(gameDir), monFile);
  ProblemFile pf;
  try {
    pf = ParseProblemText(path, DecodeBank(gamefiles::readDataFile(path, QStringLiteral("問題ファイルがないか、読めません"))));
  } catch (const DataError& e) {
    out << e.toString() << '\n';
    return 1;
  }
  const auto record = [&](const QString& number) -> const ProblemRecord* {
    bool ok = false;
    const int p = number.toInt(&ok);
    if (!ok || p < 1 || p > int(pf.records.size())) {
      out << path << QStringLiteral(": 問題 %1 はありません (1 から %2)\n").arg(number).arg(pf.records.size());
      return nullptr;
    }
    return &pf.records[size_t(p - 1)];
  };
  if (problem != QStringLiteral("-")) {
    const ProblemRecord* r = record(problem);
    if (!r) return 1;
    for (const QString& c : codes) out << JudgeLine(*r, record::AnswerCodes(c)) << '\n';
    return 0;
  }
  int status = 0;
  QString line;
  while (in.readLineInto(&line)) {
    const int tab = line.indexOf(u'\t');
    const ProblemRecord* r = record(tab < 0 ? line : line.left(tab));
    if (!r) {
      status = 1;
      continue;
    }
    out << JudgeLine(*r, record::AnswerCodes(line.mid(tab + 1))) << '\n';
  }
  return status;
}
