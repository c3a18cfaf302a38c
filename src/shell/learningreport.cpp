/*
 * Builds the learning report of a save slot. The record file is read line by line into a Tally,
 * which sums counts per verdict column, per monster group, per day and per listed answer, and then
 * turns them into Figures. PageHtml lays the Figures out as one self-contained HTML page, with its
 * charts and typeset answer pictures embedded as base64 PNG. BattlePictures draws answers and
 * problems on a Game of its own, so the page can be built while the running game goes on;
 * ShowLearningReport may do the reading and writing on a thread behind a window that offers to
 * stop. WriteReport does the same from the command line for one slot, and WriteReportAll joins
 * every record file of a save folder into one CSV. The verdict table of the record decides which
 * columns exist, which of them count as attempts and which answers are listed.
 */
#include "shell/learningreport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>

#include "battle/problembank.h"
#include "battle/typeset.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/messagebox.h"
#include "shell/notebook.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "text/errors.h"
#include "text/gamefiles.h"
#include "text/slotfiles.h"
#include "text/textutil.h"

namespace report {

namespace {

constexpr int kChartWidth = 560;  // px: fits the help window
constexpr int kChartGroups = 24;  // groups in the bar chart: a picture of every group of three levels is too large to show
constexpr int kRatio = 1;  // the help window shows a picture pixel for pixel

// Any level outside 1..3, such as the 0 of a line that never set one, is shown as a dash.
QString LevelName(int level) {
  switch (level) {
    case 1: return QStringLiteral("初級");
    case 2: return QStringLiteral("中級");
    case 3: return QStringLiteral("上級");
  }
  return QStringLiteral("－");
}

// Percent rounds to a whole percent (0.666 gives "67%"); Seconds keeps one decimal (12.34 gives
// "12.3 秒").
QString Percent(double v) { return QString::number(qRound(v * 100)) + u'%'; }
QString Seconds(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" 秒"); }
// Every text that comes from the record or from a problem file passes through this before it
// enters the page.
QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// For example, level 2 and group 15 give "中級 MON15".
QString GroupLabel(int level, int group) { return LevelName(level) + QStringLiteral(" MON") + QString::number(group); }

// Encodes the picture into memory; these are the bytes that ImgTag embeds.
QByteArray Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// The picture goes into the page as a data URI, so the page needs no files beside it. The width
// and height are given in page pixels and the alt text is escaped.
QString ImgTag(const QByteArray& png, int width, int height, const QString& alt) {
  return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\" alt=\"%4\">")
      .arg(QString::fromLatin1(png.toBase64()))
      .arg(width)
      .arg(height)
      .arg(Esc(alt));
}

// Sizes are set in pixels so that the text matches the pixel layout of the charts.
QFont ChartFont(int px, bool bold = false) {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(px * kRatio);
  f.setBold(bold);
  return f;
}

const QColor kInk(0x22, 0x22, 0x22);
const QColor kGrid(0xdd, 0xd6, 0xc4);
const QColor kGood(0x3f, 0xa3, 0x4d);
const QColor kMiddle(0xe0, 0xa0, 0x20);
const QColor kPoor(0xd0, 0x50, 0x40);
const QColor kTime(0x4a, 0x78, 0xc0);
const QColor kPaper(0xff, 0xfd, 0xf6);

QColor AccuracyColour(double a) { return a >= 0.8 ? kGood : a >= 0.5 ? kMiddle : kPoor; }

// Per group: the accuracy bar (green, amber or red) and the average time bar (blue).
QImage GroupChart(const Figures& f, int* heightOut) {
  // The columns are 200 px of label, a 165 px accuracy column, a 20 px gap and a 165 px time
  // column, 550 px in all within the 560 px picture. The height grows with the groups: 24 groups
  // give 28 + 24×30 + 6 = 754 px.
  const int row = 30, head = 28, labelW = 200, barW = 165, gap = 20;
  const int h = head + row * int(f.groups.size()) + 6;
  QImage img(kChartWidth * kRatio, h * kRatio, QImage::Format_ARGB32);
  img.fill(kPaper);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kRatio, kRatio);
  p.setPen(kInk);
  p.setFont(ChartFont(14, true));
  p.drawText(QRect(0, 0, labelW, head - 6), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("グループ"));
  p.drawText(QRect(labelW, 0, barW, head - 6), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("正答率"));
  p.drawText(QRect(labelW + barW + gap, 0, barW, head - 6), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("平均時間"));
  // The longest average time fills the whole track and the others are drawn in proportion.
  // Starting at 1 keeps the divisor above zero and stops a chart in which every group is under a
  // second from stretching one bar to full length. For example, with a maximum of 20 s, a group at
  // 5 s gets a quarter of the 115 px track.
  double maxSec = 1;
  for (const GroupFigures& g : f.groups) maxSec = std::max(maxSec, g.averageSeconds());
  int y = head;
  for (const GroupFigures& g : f.groups) {
    p.setPen(kInk);
    p.setFont(ChartFont(14, true));
    p.drawText(QRect(0, y, 92, row), Qt::AlignLeft | Qt::AlignVCenter, GroupLabel(g.level, g.group));
    p.setFont(ChartFont(13));
    // The topic is cut with an ellipsis to fit the 100 px left beside the group label.
    const QString topic = QFontMetrics(p.font()).elidedText(g.topic, Qt::ElideRight, (labelW - 100) * kRatio);
    p.drawText(QRect(96, y, labelW - 100, row), Qt::AlignLeft | Qt::AlignVCenter, topic);
    const int bh = 16, by = y + (row - bh) / 2;
    // accuracy
    p.setPen(Qt::NoPen);
    p.setBrush(kGrid);
    // Each track is barW − 50 = 115 px wide; the last 50 px of the column hold its number.
    p.drawRoundedRect(QRectF(labelW, by, barW - 50, bh), 3, 3);
    // A group with no attempts gets only the grey track and a dash in place of a figure.
    if (g.answers) {
      p.setBrush(AccuracyColour(g.accuracy()));
      // At least 2 px, so that an accuracy of 0 still shows a sliver in the poor colour.
      p.drawRoundedRect(QRectF(labelW, by, std::max(2.0, (barW - 50) * g.accuracy()), bh), 3, 3);
    }
    p.setPen(kInk);
    p.setFont(ChartFont(14));
    p.drawText(QRect(labelW + barW - 46, y, 46, row), Qt::AlignLeft | Qt::AlignVCenter, g.answers ? Percent(g.accuracy()) : QStringLiteral("－"));
    // time
    const int tx = labelW + barW + gap;
    p.setPen(Qt::NoPen);
    p.setBrush(kGrid);
    p.drawRoundedRect(QRectF(tx, by, barW - 50, bh), 3, 3);
    if (g.answers) {
      p.setBrush(kTime);
      p.drawRoundedRect(QRectF(tx, by, std::max(2.0, (barW - 50) * g.averageSeconds() / maxSec), bh), 3, 3);
    }
    p.setPen(kInk);
    p.drawText(QRect(tx + barW - 46, y, 60, row), Qt::AlignLeft | Qt::AlignVCenter,
               g.answers ? QString::number(qRound(g.averageSeconds())) + QStringLiteral("秒") : QStringLiteral("－"));
    y += row;
  }
  *heightOut = h;
  return img;
}

// Accuracy day by day as a line, with the number of answers under each point.
QImage ProgressChart(const std::vector<DayFigures>& days, const QString& labelFormat, int* heightOut) {
  // The plot area is 560 − 48 − 20 = 492 px wide and 230 − 16 − 52 = 162 px high; the 52 px below
  // it hold two rows of labels.
  const int h = 230, left = 48, right = 20, top = 16, bottom = 52;
  QImage img(kChartWidth * kRatio, h * kRatio, QImage::Format_ARGB32);
  img.fill(kPaper);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kRatio, kRatio);
  const int plotW = kChartWidth - left - right, plotH = h - top - bottom;
  p.setFont(ChartFont(13));
  // Grid lines are drawn at 0, 25, 50, 75 and 100%; those at 0, 50 and 100 are drawn thicker (1.2
  // against 0.6).
  for (int pct = 0; pct <= 100; pct += 25) {
    const double y = top + plotH * (1 - pct / 100.0);
    p.setPen(QPen(kGrid, pct % 50 ? 0.6 : 1.2));
    p.drawLine(QPointF(left, y), QPointF(left + plotW, y));
    p.setPen(kInk);
    p.drawText(QRectF(0, y - 9, left - 6, 18), Qt::AlignRight | Qt::AlignVCenter, QString::number(pct) + u'%');
  }
  const int n = int(days.size());
  // A single period sits in the middle of the plot. Otherwise the periods are spread evenly 12 px
  // inside its edges: with three periods, the second lies at 48 + 12 + 468/2 = 294.
  auto xOf = [&](int i) { return n <= 1 ? left + plotW / 2.0 : left + 12 + (plotW - 24) * double(i) / (n - 1); };
  auto yOf = [&](double a) { return top + plotH * (1 - a); };
  QPainterPath path;
  bool started = false;
  for (int i = 0; i < n; ++i) {
    // Periods without answers have no point, so the line runs straight across them from one
    // neighbour to the next.
    if (!days[i].answers) continue;
    const QPointF pt(xOf(i), yOf(days[i].accuracy()));
    if (!started) path.moveTo(pt), started = true;
    else path.lineTo(pt);
  }
  p.setPen(QPen(kGood, 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  // Labels of at most about twelve days, so that they never overlap.
  const int every = std::max(1, (n + 11) / 12);
  for (int i = 0; i < n; ++i) {
    const DayFigures& d = days[i];
    const double x = xOf(i);
    if (d.answers) {
      p.setPen(QPen(Qt::white, 1.5));
      p.setBrush(AccuracyColour(d.accuracy()));
      p.drawEllipse(QPointF(x, yOf(d.accuracy())), 5, 5);
    }
    if (i % every == 0 || i == n - 1) {
      p.setPen(kInk);
      p.setFont(ChartFont(13));
      p.drawText(QRectF(x - 30, top + plotH + 4, 60, 18), Qt::AlignCenter, d.day.toString(labelFormat));
      p.setFont(ChartFont(12));
      p.drawText(QRectF(x - 30, top + plotH + 22, 60, 18), Qt::AlignCenter, QString::number(d.answers) + QStringLiteral("回"));
    }
  }
  *heightOut = h;
  return img;
}

// The part of a canvas that holds something (not black), with a small margin, twice as large.
QByteArray CroppedPng(const QImage& canvas) {
  // Converting to RGB32 drops the alpha channel, so a pixel counts as empty exactly when its low
  // 24 bits are zero.
  const QImage img = canvas.convertToFormat(QImage::Format_RGB32);
  // The bounds start out inverted; if right is still negative after the scan, the canvas held
  // nothing but black.
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((row[x] & 0xffffff) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return QByteArray();
  const QImage cut = img.copy(QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-4, -4, 4, 4));
  // Doubling with FastTransformation turns each pixel into a 2×2 block, so the glyphs stay sharp
  // instead of being blurred.
  return Png(cut.scaled(cut.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Answers and problems drawn by the typesetting engine on a game of their own, so that the
// running game's answer box and layout state are never touched.
class BattlePictures {
 public:
  // The Game may be null (BattleSheetsOf gives null when loading fails); then every picture is
  // empty and callers fall back to text.
  explicit BattlePictures(std::unique_ptr<Game> g) : g_(std::move(g)) {}

  // Answer codes as the record writes them.
  QByteArray answer(const QString& answerText) {
    if (!ready()) return QByteArray();
    Game& g = *g_;
    // These steps before the loop start each picture from a cleared canvas 3, so that no earlier
    // answer shows in it. Code 13 inside the answer is then left out.
    TypesetCode(g, QChar(13), 3);
    ClearTypesetCanvas(g, 3);
    TypesetCode(g, QChar(), 3);
    for (QChar c : record::AnswerCodes(answerText))
      if (c != QChar(13)) TypesetCode(g, c, 3);
    QImage img = TypesetCanvas(g, 3).screen.convertToFormat(QImage::Format_RGB32);
    // No cursor in a picture of an answer.
    const TypesetState& t = g.typeset;
    // The cursor cell is painted black, not removed: CroppedPng treats black as empty, so the
    // cursor neither shows nor widens the crop. Its place is 8 px a column plus 26 across, and the
    // line and part offsets plus 10 down.
    if (!t.centredCursor) {
      QPainter p(&img);
      p.fillRect(8 * t.column + 26, t.lineOffset + t.partOffset + 10, 8, 16, Qt::black);
    }
    return CroppedPng(img);
  }

  ProblemShown problem(int level, int group, int number) {
    ProblemShown shown;
    // Without a game, found stays false and the report shows nothing of the problem.
    if (!g_) return shown;
    const ProblemRecord* r = record(level, group, number);
    if (!r) return shown;
    shown.found = true;
    // The right answers are those among the first answersRead entries, at most 10, whose value is
    // −1.
    for (int i = 1; i <= r->answersRead && i <= 10; ++i)
      if (r->answerValues[i] == -1) shown.rightAnswers << record::AnswerText(r->answerTexts[i]);
    Game& g = *g_;
    GameState& st = g.st;
    // The problem is set up as problem `number` of monster group slot 1 of the scratch game's
    // state. After ShowProblem, the canvases pracg1 and pracg2 are read back for the two parts.
    st.mapMonsterGroups(1) = QString::number(group);
    st.battleGroup = 1;
    st.battleProblem = int16_t(number);
    StoreProblemRecord(st, 1, number, *r);
    if (ready()) ShowProblem(g);
    const BattleCanvases& b = g.battle;
    // Element 1 of a part holds its typeset codes and element 2 its plain text; a part counts as
    // typeset when element 1 is not empty.
    const QString* parts[2][2] = {{&r->part1[1], &r->part1[2]}, {&r->part2[1], &r->part2[2]}};
    const Canvas* canvases[2] = {&b.pracg1, &b.pracg2};
    for (int i = 0; i < 2; ++i) {
      // A typeset line as its picture (its codes as the picture's text), or the plain line.
      const bool typeset = !parts[i][0]->isEmpty();
      shown.texts[i] = typeset ? record::AnswerText(*parts[i][0]).remove(QStringLiteral("\\r")) : *parts[i][1];
      // A picture needs the glyph sheet; without it, only the text is given.
      if (typeset && ready()) shown.pictures[i] = CroppedPng(canvases[i]->backing);
    }
    return shown;
  }

 private:
  // The answer pictures and ShowProblem need the glyph sheet loaded, while looking up a record
  // needs only the game.
  bool ready() const { return g_ && !g_->sheets.glyphs.isNull(); }

  // Each level and group is read at most once. A file that is missing, not a regular file, or that
  // throws is stored as an empty ProblemFile, so it is not tried again and its problems give null.
  // The path is MON3<level>/MON<group>.DAT: level 1 and group 7 give MON31/MON7.DAT.
  const ProblemRecord* record(int level, int group, int number) {
    auto it = files_.find({level, group});
    if (it == files_.end()) {
      ProblemFile file;
      const QString path = gamefiles::resolve(g_->st.appDir, QStringLiteral("MON3%1/MON%2.DAT").arg(level).arg(group));
      if (gamefiles::notARegularFile(path).isEmpty() && QFileInfo::exists(path)) {
        std::vector<DataError> faults;  // what can be read is shown
        try {
          // Faults collected here are not reported; a DataError thrown leaves `file` empty.
          file = ReadProblemFile(path, &faults);
        } catch (const DataError&) {
        }
      }
      it = files_.emplace(std::make_pair(level, group), std::move(file)).first;
    }
    // Problem numbers start at 1; numbers outside the records read give null.
    if (number < 1 || number > int(it->second.records.size())) return nullptr;
    return &it->second.records[size_t(number - 1)];
  }

  std::unique_ptr<Game> g_;
  std::map<std::pair<int, int>, ProblemFile> files_;
};

// Builds a fresh Game from the game folder with its static data and sheets. Any DataError gives
// null, which BattlePictures accepts as "no pictures".
std::unique_ptr<Game> BattleSheetsOf(const QString& gameDir) {
  auto g = std::make_unique<Game>();
  try {
    SetDirectories(*g, gameDir);
    CheckReport faults;  // only the glyphs matter here
    LoadStaticData(*g, &faults);
    LoadSheets(*g);
  } catch (const DataError&) {
    return nullptr;
  }
  return g;
}

// Both closures share one BattlePictures through the shared_ptr, so they use one cache of problem
// files, and it lives as long as the PageInput keeps either closure.
void UsePictures(PageInput& in, std::shared_ptr<BattlePictures> pictures) {
  in.typeset = [pictures](const QString& a) { return pictures->answer(a); };
  in.problem = [pictures](int level, int group, int number) { return pictures->problem(level, group, number); };
}

QString SlotOfRecordFile(const QString& name) {
  // Matches a slot's current record, such as RECORD3.CSV, and its kept records, which add a dash
  // and digits before the extension; case is ignored. Only slots 1..8 match, so RECORD9.CSV gives
  // "".
  static const QRegularExpression re(QStringLiteral("^RECORD([1-8])(-[0-9-]+)?\\.CSV$"), QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(name);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The file named on the command line: a link there leads to the file the user means.
QString OutPath(const QString& path) {
  const QFileInfo info(path);
  // Only a link is resolved, and only one level of it; an empty target keeps the path as given.
  if (!info.isSymLink()) return path;
  const QString target = info.symLinkTarget();
  return target.isEmpty() ? path : target;
}

bool WriteText(const QString& path, const QByteArray& bytes, QTextStream& err) {
  QString why;
  // On failure, the reason is written to `err` beside the native path, and the caller turns the
  // false into exit status 1.
  if (slotfiles::ReplaceWhole(path, bytes, &why)) return true;
  err << QDir::toNativeSeparators(path) << ": " << why << '\n';
  return false;
}

// An answer drawn as the battle typesets it; as its codes when it cannot be drawn.
QString AnswerCellOf(const PageInput& in, const QString& answer) {
  // The typeset callback may be unset, or may give nothing when there is no glyph sheet or nothing
  // visible was drawn; then the escaped codes are shown in monospace. The tag's size is read from
  // the decoded PNG, so it matches the doubled crop.
  const QByteArray pic = in.typeset ? in.typeset(answer) : QByteArray();
  if (pic.isEmpty()) return QStringLiteral("<span class=\"code\">%1</span>").arg(Esc(answer));
  const QImage img = QImage::fromData(pic);
  return ImgTag(pic, img.width(), img.height(), answer);
}

// A count with its unit, in thousands: "1,920,015 回".
QString Count(long long n, const char* unit = nullptr) {
  // The English locale gives comma grouping whatever the system locale: 1920015 gives "1,920,015",
  // and with a unit it becomes "1,920,015 回".
  const QString number = QLocale(QLocale::English).toString(n);
  return unit ? number + u' ' + QString::fromUtf8(unit) : number;
}

// The problem of a listing: its topic, where it comes from, how it reads and its right answers.
QString ProblemBlock(const PageInput& in, const ProblemAnswers& p, const QString& counted) {
  // Both callbacks are optional; without them, the block holds only the group label, the problem
  // number and the count.
  const ProblemShown shown = in.problem ? in.problem(p.level, p.group, p.problem) : ProblemShown();
  const QString topic = in.topic ? in.topic(p.level, p.group) : QString();
  QString h = topic.isEmpty() ? QString() : QStringLiteral("<b>%1</b>　").arg(Esc(topic));
  h += QStringLiteral("<span class=\"small\">%1 の %2 問目・%3 %4</span>")
           .arg(GroupLabel(p.level, p.group)).arg(p.problem).arg(counted, Count(p.total, "回"));
  for (int i = 0; i < 2 && shown.found; ++i) {
    if (!shown.pictures[i].isEmpty()) {
      const QImage img = QImage::fromData(shown.pictures[i]);
      h += QStringLiteral("<br>") + ImgTag(shown.pictures[i], img.width(), img.height(), shown.texts[i]);
    } else if (!shown.texts[i].isEmpty()) {
      h += QStringLiteral("<br>") + Esc(shown.texts[i]);
    }
  }
  if (!shown.rightAnswers.isEmpty()) {
    h += QStringLiteral("<br><span class=\"small\">正しい答え：</span>");
    // At most three right answers are shown, each drawn as an answer cell.
    for (const QString& a : shown.rightAnswers.mid(0, 3)) h += u' ' + AnswerCellOf(in, a);
  }
  return QStringLiteral("<table class=\"problem\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"><tr><td>%1</td></tr></table>\n").arg(h);
}


}  // namespace

const std::vector<QString>& Columns() {
  // There is one name for each distinct column of the verdict table, in the table's order, so
  // verdicts that share a column add to one count. An index here is also the index into
  // Counts::columns.
  static const std::vector<QString> columns = [] {
    std::vector<QString> c;
    for (const record::VerdictInfo& v : record::Verdicts()) {
      const QString name = QString::fromUtf8(v.column);
      if (std::find(c.begin(), c.end(), name) == c.end()) c.push_back(name);
    }
    return c;
  }();
  return columns;
}

int ColumnOf(record::Verdict v) {
  // By verdict, made once.
  static const std::vector<int> columns = [] {
    std::vector<int> c;
    const std::vector<QString>& names = Columns();
    for (const record::VerdictInfo& i : record::Verdicts()) {
      if (size_t(i.verdict) >= c.size()) c.resize(size_t(i.verdict) + 1, 0);
      c[size_t(i.verdict)] = int(std::find(names.begin(), names.end(), QString::fromUtf8(i.column)) - names.begin());
    }
    return c;
  }();
  return columns[size_t(v)];
}

int Counts::column(const QString& name) const {
  const std::vector<QString>& c = Columns();
  const auto it = std::find(c.begin(), c.end(), name);
  // An unknown name gives 0, not an error.
  return it == c.end() ? 0 : columns[size_t(it - c.begin())];
}

// Every line adds to its verdict's column and to the HP lost. Only attempts add to answers,
// seconds and the right answers, so accuracy and average time are taken over attempts alone.
void Counts::add(const record::Line& l) {
  const record::VerdictInfo& v = record::Info(l.verdict);
  ++columns[size_t(ColumnOf(l.verdict))];
  hpLost += l.hpLost;
  if (!v.attempt) return;
  ++answers;
  seconds += l.seconds;
  if (v.right) ++right;
}

namespace {
// Different answers kept before the rarest are let go (they are never among those shown).
constexpr size_t kMostAnswersKept = 200000;
}  // namespace

void Tally::add(const record::Line& l) {
  ++f_.turns;
  // `first` keeps the earliest time. `last` uses >=, so among lines with equal times the later one
  // in the file sets the hero, hero level and problem level shown.
  if (!f_.first.isValid() || l.when < f_.first) f_.first = l.when;
  if (!f_.last.isValid() || l.when >= f_.last) {
    f_.last = l.when;
    f_.hero = l.hero;
    f_.heroLevel = l.heroLevel;
    f_.level = l.level;
  }
  f_.add(l);
  Group& g = groups_[{l.level, l.group}];
  g.figures.level = l.level;
  g.figures.group = l.group;
  g.figures.add(l);
  const QDate day = l.when.date();
  // The day's entry is kept until the date changes, so a run of lines from the same day looks it
  // up only once. Unsorted lines still work: they only cause more lookups.
  if (!today_ || today_->day != day) {
    today_ = &days_[day];
    today_->day = day;
  }
  today_->add(l);
  const record::VerdictInfo& v = record::Info(l.verdict);
  // Only attempts mark a problem as seen, and only when its number fits in the bitset; the number
  // of bits set is the group's count of distinct problems.
  if (v.attempt && l.problem >= 0 && l.problem < int(g.seen.size())) g.seen.set(size_t(l.problem));
  // Only verdicts with a listing heading keep their answers, keyed by level, group, problem,
  // answer text and verdict. The first non-empty monster line is the one kept.
  if (v.listing) {
    AnswerCount& a = answers_[{l.level, l.group, l.problem, l.answer, l.verdict}];
    if (a.monsterLine.isEmpty()) a.monsterLine = l.monsterLine;
    ++a.count;
    if (answers_.size() > kMostAnswersKept) prune();
  }
}

// Each pass removes the entries whose count is at most pruneBelow_ and then raises the threshold
// by one, until no more than 100000 entries are left. The threshold is kept between calls, so a
// later prune starts where the last one stopped. An answer that was dropped and seen again starts
// over from 1.
void Tally::prune() {
  while (answers_.size() > kMostAnswersKept / 2) {
    for (auto it = answers_.begin(); it != answers_.end();) it = it->second.count <= pruneBelow_ ? answers_.erase(it) : std::next(it);
    ++pruneBelow_;
  }
}

Figures Tally::figures() const {
  Figures f = f_;
  // The total of problems is summed afresh from each group's seen bits, so a problem counts once
  // whatever the verdicts.
  f.problems = 0;
  for (const auto& [k, g] : groups_) {
    f.groups.push_back(g.figures);
    f.groups.back().problems = int(g.seen.count());
    f.problems += int(g.seen.count());
  }
  for (const auto& [k, d] : days_) f.days.push_back(d);
  // One listing per heading of the verdict table, in its order.
  for (const record::VerdictInfo& v : record::Verdicts()) {
    if (!v.listing) continue;
    const QString heading = QString::fromUtf8(v.listing);
    if (std::any_of(f.listings.begin(), f.listings.end(), [&](const Listing& l) { return l.heading == heading; })) continue;
    Listing listing;
    listing.heading = heading;
    listing.counted = QString::fromUtf8(v.column);
    std::map<std::tuple<int, int, int>, ProblemAnswers> byProblem;
    for (const auto& [k, a] : answers_) {
      if (QString::fromUtf8(record::Info(k.verdict).listing) != heading) continue;
      ProblemAnswers& p = byProblem[{k.level, k.group, k.problem}];
      p.level = k.level, p.group = k.group, p.problem = k.problem;
      p.total += a.count;
      p.answers.push_back({k.answer, k.verdict, a.monsterLine, a.count});
    }
    for (auto& [k, p] : byProblem) {
      // The most frequent first; equal counts in the order of the answers' text.
      std::sort(p.answers.begin(), p.answers.end(), [](const ListedAnswer& a, const ListedAnswer& b) {
        // For example, answers seen 5, 5 and 2 times come out as the two 5s in text order, then
        // the 2.
        return a.count != b.count ? a.count > b.count : a.answer < b.answer;
      });
      // `total` was summed before this cut, so it may be larger than the sum of the answers kept.
      if (int(p.answers.size()) > kAnswersShown) p.answers.resize(kAnswersShown);
      listing.problems.push_back(std::move(p));
    }
    // Problems are ordered by total, largest first, and stable_sort keeps level, group and problem
    // order among equal totals before the cut to kProblemsShown.
    std::stable_sort(listing.problems.begin(), listing.problems.end(),
                     [](const ProblemAnswers& a, const ProblemAnswers& b) { return a.total > b.total; });
    if (int(listing.problems.size()) > kProblemsShown) listing.problems.resize(kProblemsShown);
    f.listings.push_back(std::move(listing));
  }
  return f;
}

// Tallies lines already held in memory, in the same way as ReadInto does while reading.
Figures Compute(const std::vector<record::Line>& lines) {
  Tally t;
  for (const record::Line& l : lines) t.add(l);
  return t.figures();
}

// Each line goes to the tally and, when the notebook counts it as missed and its problem is 1..10,
// also to the missed map. Lines come in file order, so `last` is the last such line in the file,
// and `lastAnswered` the last Wrong or Unlisted one with a typed answer. The figures are taken
// even after a cancel or a refusal, from what was read.
void ReadInto(PageInput& in, const std::atomic<bool>* cancel) {
  Tally t;
  in.read = record::ReadRecord(in.recordPath, [&](const record::Line& l) {
    t.add(l);
    if (notebook::Missed(l.verdict) && l.problem >= 1 && l.problem <= 10) {
      PageInput::Missed& m = in.missed[{l.level, l.group, l.problem}];
      ++m.count;
      m.last = l;
      if ((l.verdict == record::Verdict::Wrong || l.verdict == record::Verdict::Unlisted) && !l.answer.isEmpty()) m.lastAnswered = l;
    }
  }, cancel);
  in.figures = t.figures();
}

// Only the first 4096 bytes are read and decoded as code page 932. The topic is the first suitable
// line among the leading # lines; the first line not starting with # ends the search. Text after a
// full-width colon is kept, so "#単元：分数" gives "分数", and the topic is cut to 40 characters.
QString GroupTopic(const QString& appDir, int level, int group) {
  const QString path = gamefiles::resolve(appDir, QStringLiteral("MON3%1/MON%2.DAT").arg(level).arg(group));
  if (!gamefiles::notARegularFile(path).isEmpty()) return QString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QString text = cp932::decode(file.read(4096));
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    if (!line.startsWith(u'#')) break;
    // The tool lines (#学年, #解説, #式, #=) name no topic.
    if (line.startsWith(QStringLiteral("#学年")) || line.startsWith(QStringLiteral("#解説")) || line.startsWith(QStringLiteral("#式")))
      continue;
    QString t = line.mid(1).trimmed();
    if (t.startsWith(u'=')) continue;
    const int colon = t.indexOf(u'：');
    if (colon >= 0) t = t.mid(colon + 1).trimmed();
    return t.left(40);
  }
  return QString();
}

std::function<QString(const PageInput&)> NotebookSection(const QString& appDir, const QString& notePath,
                                                         std::unique_ptr<Game> scratch) {
  // One painter is shared by every call of the returned function.
  auto painter = std::make_shared<notebook::Painter>(std::move(scratch));
  return [appDir, notePath, painter](const PageInput& in) {
    // Two lines a problem say what the notebook needs; the counts are put back after.
    std::vector<record::Line> lines;
    // A lastAnswered with a problem number of zero was never set. After the lines are sorted by
    // time, the later of a problem's lines comes last.
    for (const auto& [key, m] : in.missed) {
      if (m.lastAnswered.problem) lines.push_back(m.lastAnswered);
      lines.push_back(m.last);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const record::Line& a, const record::Line& b) { return a.when < b.when; });
    std::vector<notebook::Entry> entries = notebook::Collect(lines, notebook::ReadNotes(notePath));
    // The entries carry the full number of misses from the read, not the count of the one or two
    // lines passed in.
    for (notebook::Entry& e : entries) {
      auto it = in.missed.find({e.level, e.group, e.problem});
      if (it != in.missed.end()) e.misses = it->second.count;
    }
    notebook::ProblemFiles files(appDir);
    return notebook::ReportSection(entries, files, painter.get());
  };
}

// The page is built as one string. The figures, charts and listings appear only when there are
// turns; otherwise a note takes their place. The file name and the count of unread lines always
// close the page.
QString PageHtml(const PageInput& in) {
  const Figures& f = in.figures;
  const std::vector<QString>& columns = Columns();
  const QString none = QStringLiteral("－");
  QString h;
  h += QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">\n<title>学習の記録 ");
  h += Esc(f.hero) + QStringLiteral("</title>\n<style>\n"
      "body { font-family: 'IPAPGothic', sans-serif; color: #222222; background: #fffdf6; }\n"
      "h1 { color: #2b3a67; font-size: xx-large; margin-bottom: 4px; }\n"
      "h2 { color: #2b3a67; font-size: x-large; margin-top: 20px; margin-bottom: 6px; }\n"
      "table.figures { border-collapse: collapse; }\n"
      "table.figures th { background: #2b3a67; color: #ffffff; padding: 3px 8px; font-weight: bold; }\n"
      "table.figures td { border-bottom: 1px solid #ddd6c4; padding: 3px 8px; }\n"
      "table.problem { background: #f3eedf; margin-top: 8px; }\n"
      "td.num { text-align: right; }\n"
      ".small { font-size: small; color: #666666; }\n"
      ".code { font-family: 'IPAGothic', monospace; }\n"
      "</style></head><body>\n");
  h += QStringLiteral("<h1>学習の記録</h1>\n");
  // One name and its value a row: the help window beside the game may be narrow, and Japanese
  // breaks between any two characters, so a row of four would stand its names on end.
  h += QStringLiteral("<table cellpadding=\"2\" cellspacing=\"0\">"
                      "<tr><td><b>主人公</b></td><td width=\"12\"></td><td>%1</td></tr>"
                      "<tr><td><b>問題のレベル</b></td><td></td><td>%2</td></tr>"
                      "<tr><td><b>主人公のレベル</b></td><td></td><td>%3</td></tr>"
                      "<tr><td><b>冒険の書</b></td><td></td><td>%4</td></tr></table>\n")
           .arg(f.turns ? Esc(f.hero) : none, f.turns ? LevelName(f.level) : none,
                f.turns ? QString::number(f.heroLevel) : none, Esc(in.slotText));
  if (!f.turns) {
    h += QStringLiteral("<p>この冒険の書には、まだ記録がありません。モンスターの問題に答えると、一回ごとにここへ記録されます。</p>\n");
  } else {
    h += QStringLiteral("<p>%1 ～ %2</p>\n").arg(f.first.toString(QStringLiteral("yyyy年M月d日 H:mm")), f.last.toString(QStringLiteral("yyyy年M月d日 H:mm")));
    // The figures, one a row, each with what it counts. The verdict columns come from the
    // verdict table: those of attempts add up to the answers, the others stand apart.
    QStringList attempted;
    // A column counts as attempted when any verdict in it is an attempt. The attempted columns are
    // listed with the answers and the others separately below.
    for (const record::VerdictInfo& v : record::Verdicts())
      if (v.attempt && !attempted.contains(QString::fromUtf8(v.column))) attempted << QString::fromUtf8(v.column);
    auto figure = [&](const QString& name, const QString& value, const QString& note) {
      h += QStringLiteral("<tr><th align=\"left\">%1</th><td class=\"num\">%2</td><td class=\"small\">%3</td></tr>\n").arg(name, value, note);
    };
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\">\n");
    figure(QStringLiteral("答えた回数"), Count(f.answers, "回"),
           QStringLiteral("%1の合計。同じ問題に何回答えても、そのたびに数えます").arg(attempted.join(u'・')));
    figure(QStringLiteral("取り組んだ問題"), Count(f.problems, "問"), QStringLiteral("同じ問題は一つと数えます"));
    for (size_t c = 0; c < columns.size(); ++c)
      if (attempted.contains(columns[c])) figure(columns[c], Count(f.columns[c], "回"), QString());
    figure(QStringLiteral("正答率"), f.answers ? QStringLiteral("<b>%1</b>").arg(Percent(f.accuracy())) : none,
           QStringLiteral("正解の回数 ÷ 答えた回数"));
    figure(QStringLiteral("平均時間"), f.answers ? Seconds(f.averageSeconds()) : none, QStringLiteral("一回答えるまでの時間"));
    for (size_t c = 0; c < columns.size(); ++c)
      if (!attempted.contains(columns[c])) figure(columns[c], Count(f.columns[c], "回"), QStringLiteral("答えた回数には入りません"));
    figure(QStringLiteral("減った体力"), Count(f.hpLost), QString());
    h += QStringLiteral("</table>\n<p></p>\n");

    std::vector<GroupFigures> groups = f.groups;
    // Topics are looked up once per group here and used by both the chart and the table.
    if (in.topic)
      for (GroupFigures& g : groups) g.topic = in.topic(g.level, g.group);
    // The chart shows the groups answered most (in their order); the table below has them all.
    Figures named = f;
    named.groups = groups;
    // Groups are ordered by answers, and stable_sort keeps level and group order among ties at the
    // cut. The 24 kept are then put back into level and group order for the chart.
    if (int(groups.size()) > kChartGroups) {
      std::vector<GroupFigures> most = groups;
      std::stable_sort(most.begin(), most.end(), [](const GroupFigures& a, const GroupFigures& b) { return a.answers > b.answers; });
      most.resize(kChartGroups);
      std::sort(most.begin(), most.end(), [](const GroupFigures& a, const GroupFigures& b) {
        return std::tie(a.level, a.group) < std::tie(b.level, b.group);
      });
      named.groups = most;
    }
    h += QStringLiteral("<h2>グループごとの正答率と平均時間</h2>\n");
    int ch = 0;
    const QImage bars = GroupChart(named, &ch);
    h += QStringLiteral("<p>") + ImgTag(Png(bars), kChartWidth, ch, QStringLiteral("グループごとの正答率と平均時間")) + QStringLiteral("</p>\n");
    h += QStringLiteral("<p class=\"small\">緑は８割以上、黄は５割以上、赤は５割未満です。%1</p>\n")
             .arg(int(groups.size()) > kChartGroups
                      ? QStringLiteral("グラフは答えた回数の多い %1 グループです（%2 グループすべては下の表にあります）。").arg(kChartGroups).arg(groups.size())
                      : QString());
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th width=\"150\">グループ</th><th>答えた回数</th><th>問題の数</th>");
    for (const QString& c : columns) h += QStringLiteral("<th>%1</th>").arg(c);
    h += QStringLiteral("<th>正答率</th><th>平均時間</th></tr>\n");
    for (const GroupFigures& g : groups) {
      h += QStringLiteral("<tr><td>%1%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td>")
               .arg(GroupLabel(g.level, g.group), g.topic.isEmpty() ? QString() : QStringLiteral("<br><span class=\"small\">%1</span>").arg(Esc(g.topic)),
                    Count(g.answers, "回"), Count(g.problems, "問"));
      for (size_t c = 0; c < columns.size(); ++c) h += QStringLiteral("<td class=\"num\">%1</td>").arg(Count(g.columns[c]));
      h += QStringLiteral("<td class=\"num\">%1</td><td class=\"num\">%2</td></tr>\n")
               .arg(g.answers ? Percent(g.accuracy()) : none, g.answers ? Seconds(g.averageSeconds()) : none);
    }
    h += QStringLiteral("</table>\n");
    h += QStringLiteral("<p class=\"small\">%1 の欄は回数です。</p>\n").arg(QStringList(columns.begin(), columns.end()).join(u'・'));

    // The answers the verdict table lists, problem by problem.
    for (const Listing& listing : f.listings) {
      h += QStringLiteral("<h2>%1</h2>\n").arg(Esc(listing.heading));
      if (listing.problems.empty()) {
        h += QStringLiteral("<p>ありません。</p>\n");
        continue;
      }
      h += QStringLiteral("<p class=\"small\">多かった問題から順に %1 問まで、問題ごとに多かった答えを %2 つまで示します。</p>\n")
               .arg(kProblemsShown).arg(kAnswersShown);
      for (const ProblemAnswers& p : listing.problems) {
        h += ProblemBlock(in, p, listing.counted);
        h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\" width=\"100%\"><tr><th width=\"70\">回数</th><th width=\"170\">答え</th>"
                            "<th>モンスターのせりふ</th></tr>\n");
        for (const ListedAnswer& a : p.answers) {
          const char* note = record::Info(a.verdict).note;
          const QString said = !a.monsterLine.isEmpty() ? QStringLiteral("「") + Esc(a.monsterLine) + QStringLiteral("」")
                               : note ? QStringLiteral("<span class=\"small\">（%1）</span>").arg(QString::fromUtf8(note))
                                      : QString();
          h += QStringLiteral("<tr><td class=\"num\">%1</td><td>%2</td><td>%3</td></tr>\n")
                   .arg(Count(a.count, "回"), AnswerCellOf(in, a.answer), said);
        }
        h += QStringLiteral("</table>\n<p></p>\n");
      }
    }

    // Day by day; a record of more than two months month by month.
    const bool monthly = f.days.size() > 62;
    std::vector<DayFigures> periods;
    for (const DayFigures& d : f.days) {
      const QDate start = monthly ? QDate(d.day.year(), d.day.month(), 1) : d.day;
      if (periods.empty() || periods.back().day != start) {
        periods.emplace_back();
        periods.back().day = start;
      }
      DayFigures& p = periods.back();
      p.answers += d.answers, p.right += d.right, p.seconds += d.seconds, p.hpLost += d.hpLost;
    }
    const QString per = monthly ? QStringLiteral("月") : QStringLiteral("日");
    h += QStringLiteral("<h2>%1ごとの正答率</h2>\n").arg(per);
    int ph = 0;
    const QImage line = ProgressChart(periods, monthly ? QStringLiteral("yyyy/M") : QStringLiteral("M/d"), &ph);
    h += QStringLiteral("<p>") + ImgTag(Png(line), kChartWidth, ph, QStringLiteral("%1ごとの正答率").arg(per)) + QStringLiteral("</p>\n");
    h += QStringLiteral("<p class=\"small\">点の下の数は、その%1に答えた回数です。</p>\n").arg(per);
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>%1</th><th>答えた回数</th><th>正解</th><th>正答率</th></tr>\n")
             .arg(monthly ? QStringLiteral("月") : QStringLiteral("日付"));
    for (const DayFigures& d : periods)
      h += QStringLiteral("<tr><td>%1</td><td class=\"num\">%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td></tr>\n")
               .arg(d.day.toString(monthly ? QStringLiteral("yyyy年M月") : QStringLiteral("yyyy-MM-dd")), Count(d.answers, "回"),
                    Count(d.right, "回"), d.answers ? Percent(d.accuracy()) : none);
    h += QStringLiteral("</table>\n");
  }
  if (in.notebook && f.turns) h += in.notebook(in);
  h += QStringLiteral("<p class=\"small\">記録のファイル：%1").arg(Esc(QDir::toNativeSeparators(in.recordPath)));
  // A torn last line counts as one more line that was not read.
  const long long unread = in.read.badLines + (in.read.tornLast ? 1 : 0);
  if (unread) h += QStringLiteral("（読めなかった行 %1 行は数えていません）").arg(unread);
  h += QStringLiteral("</p>\n</body></html>\n");
  return h;
}

int WriteReport(const QString& gameDir, const QString& saveFolder, const QString& slot, const QString& outFile, QTextStream& err) {
  bool ok = false;
  const int n = slot.toInt(&ok);
  // Exit status 2 is for a bad slot argument and 1 for a refused record or a failed write. A
  // missing record still writes a page saying there is no record yet.
  if (!ok || n < 1 || n > 8) {
    err << "--report needs a slot number 1..8\n";
    return 2;
  }
  // This Game serves only to find the folders (appDir); the pictures are drawn on the separate
  // game BattleSheetsOf builds.
  Game g;
  SetDirectories(g, gameDir);
  PageInput in;
  in.slotText = QString::number(n);
  in.recordPath = record::RecordPath(saveFolder, in.slotText);
  ReadInto(in);
  const QString shown = QDir::toNativeSeparators(in.recordPath);
  if (!in.read.refused.isEmpty()) {
    err << shown << ": " << in.read.refused << '\n';
    return 1;
  }
  if (!in.read.found) err << shown << QStringLiteral(": まだ記録がありません") << '\n';
  const QString appDir = g.st.appDir;
  in.topic = [appDir](int level, int group) { return GroupTopic(appDir, level, group); };
  UsePictures(in, std::make_shared<BattlePictures>(BattleSheetsOf(gameDir)));
  in.notebook = NotebookSection(appDir, notebook::NotePath(saveFolder, in.slotText), notebook::ScratchFromFolder(gameDir));
  return WriteText(OutPath(outFile), PageHtml(in).toUtf8(), err) ? 0 : 1;
}

int WriteReportAll(const QString& saveFolder, const QString& outFile, QTextStream& err) {
  const QDir dir(saveFolder);
  QStringList files;
  // Hidden and system files are listed too, so that a record file with such attributes is not left
  // out.
  for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
    if (!SlotOfRecordFile(name).isEmpty()) files << name;
  // Slot by slot; a slot's kept records (dated) before its current one.
  std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    const QString sa = SlotOfRecordFile(a), sb = SlotOfRecordFile(b);
    if (sa != sb) return sa < sb;
    // Returning cb puts a slot's current file after its kept ones. The kept names carry
    // fixed-width digits, so comparing them as text puts the older ones first.
    const bool ca = a.size() == 11, cb = b.size() == 11;  // RECORD<n>.CSV
    if (ca != cb) return cb;
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  const QString out = OutPath(outFile);
  slotfiles::Replacement table;
  QString why;
  if (!table.begin(out, &why)) {
    err << QDir::toNativeSeparators(out) << ": " << why << '\n';
    return 1;
  }
  // The output starts with a UTF-8 BOM and a header that adds two columns, the slot and the source
  // file name, before the record's own.
  QByteArray buf = "\xEF\xBB\xBF";
  buf += (QStringLiteral("冒険の書,記録のファイル,") + record::HeaderLine()).toUtf8() + "\r\n";
  long long lines = 0;
  int unreadable = 0;
  // Lines are gathered in memory and handed to the replacement once the buffer is past 1 MiB, so a
  // large record is never held whole.
  buf.reserve(2 << 20);
  for (const QString& name : files) {
    const QByteArray prefix = (SlotOfRecordFile(name) + u',' + name + u',').toUtf8();
    const record::ReadSummary r = record::ReadRecord(dir.filePath(name), [&](const record::Line& l) {
      buf += prefix;
      buf += record::FormatLine(l).toUtf8();
      buf += "\r\n";
      ++lines;
      if (buf.size() > (1 << 20)) table.write(buf), buf.truncate(0);
    });
    // A refused file is reported and counted, and the others are still joined; any refusal makes
    // the exit status 1.
    if (!r.refused.isEmpty()) {
      err << QDir::toNativeSeparators(dir.filePath(name)) << ": " << r.refused << '\n';
      ++unreadable;
    }
  }
  table.write(buf);
  if (!table.commit(&why)) {
    err << QDir::toNativeSeparators(out) << ": " << why << '\n';
    return 1;
  }
  // The message counts the files actually read and the lines joined from them.
  err << QStringLiteral("記録のファイル %1 個から %2 行をまとめました。").arg(files.size() - unreadable).arg(lines) << '\n';
  return unreadable ? 1 : 0;
}

}  // namespace report

namespace {

// Runs `work` on a thread of its own. When it takes more than a moment, a small window says
// what is going on and offers to stop; the game's windows keep being drawn meanwhile. False
// when the player stopped it.
bool RunWithProgress(Game& g, const std::function<void()>& work, std::atomic<bool>& cancel) {
  // The window's OK button is relabelled as a stop button; closing it in any way while the work is
  // still running counts as stopping.
  MessageBoxModel busy(QStringLiteral("学習の記録"),
                       QStringLiteral("学習の記録をまとめています。\nしばらくお待ちください。"), g.main);
  busy.ctrl(QStringLiteral("OK")).caption = QStringLiteral("やめる");
  QObject context;
  std::unique_ptr<QThread> thread(QThread::create(work));
  // `context` lives on this thread, so the lambda runs here through the event loop that the modal
  // window runs, and closes the window once the thread ends. The connection goes away with
  // `context` when the function returns.
  QObject::connect(thread.get(), &QThread::finished, &context, [&busy] {
    if (!busy.closed) busy.close();
  });
  thread->start();
  // Work that ends within 250 ms never opens the window.
  if (!thread->wait(QDeadlineTimer(250)) && g.dialogs) g.dialogs->showModal(busy);
  // The work checks `cancel` and stops early. Waiting again afterwards makes sure the thread has
  // ended before `in` and the other locals it uses go out of scope.
  if (!thread->isFinished()) cancel = true;
  thread->wait();
  return !cancel;
}

}  // namespace

void ShowLearningReport(Game& g) {
  const GameState& st = g.st;
  // Nothing happens without a slot in 1..8 or without a help window to show the page.
  if (st.selectedSlot < 1 || st.selectedSlot > 8 || !g.help) return;
  report::PageInput in;
  in.slotText = NumberText(st.selectedSlot);
  const QString folder = record::RecordFolder(st);
  in.recordPath = record::RecordPath(folder, in.slotText);
  const QString appDir = st.appDir;
  in.topic = [appDir](int level, int group) { return report::GroupTopic(appDir, level, group); };
  // The scratch game gets copies of the state and the sheets, so that drawing answers and problems
  // changes nothing in `g`.
  auto scratch = std::make_unique<Game>();
  scratch->st = st;
  scratch->sheets = g.sheets;
  report::UsePictures(in, std::make_shared<report::BattlePictures>(std::move(scratch)));
  in.notebook = report::NotebookSection(appDir, notebook::NotePath(folder, in.slotText), notebook::ScratchOf(g));
  // The page goes beside the slot's saves as REPORT<n>.HTML, where n is the slot number.
  const QString path = slotfiles::Find(folder, QStringLiteral("REPORT") + in.slotText + QStringLiteral(".HTML"));
  // Reading, drawing and writing the page touch nothing of the running game.
  std::atomic<bool> cancel(false);
  QString why;
  bool written = false;
  auto page = [&] {
    // A refused record or a stop writes nothing, so `written` stays false.
    if (!in.read.refused.isEmpty() || cancel) return;
    written = slotfiles::ReplaceWhole(path, report::PageHtml(in).toUtf8(), &why);
  };
  auto work = [&] {
    report::ReadInto(in, &cancel);
    page();
  };
  // When the work stops early, the function returns without a message and without opening the
  // page.
  if (g.reportOnThread) {
    // Pictures are drawn on QImage, which a thread of its own may do.
    if (!RunWithProgress(g, work, cancel)) return;
  } else {
    // Run directly, nothing sets `cancel`, so the work always runs to its end.
    work();
  }
  auto tell = [&](const QString& text) {
    if (g.dialogs) g.dialogs->messageBox(QStringLiteral("学習の記録"), text);
  };
  if (!in.read.refused.isEmpty()) {
    tell(QStringLiteral("学習の記録を読めません。\n") + in.read.refused);
    return;
  }
  if (!written) {
    tell(QStringLiteral("学習の記録のページ %1 を書きこめません。\n").arg(slotfiles::Shown(path)) + why);
    return;
  }
  // The page opens only after it was written, so the help window shows the new version.
  g.help->page(path);
}
