#include "shell/learningreport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <memory>

#include "battle/typeset.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/notebook.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "text/errors.h"
#include "text/gamefiles.h"
#include "text/textutil.h"

namespace report {

namespace {

constexpr int kTopWrong = 10;
constexpr int kChartWidth = 560;  // px: fits the help window
constexpr int kRatio = 1;  // the help window shows a picture pixel for pixel

QString LevelName(int level) {
  switch (level) {
    case 1: return QStringLiteral("初級");
    case 2: return QStringLiteral("中級");
    case 3: return QStringLiteral("上級");
  }
  return QStringLiteral("－");
}

QString Percent(double v) { return QString::number(qRound(v * 100)) + u'%'; }
QString Seconds(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" 秒"); }
QString Esc(const QString& s) { return s.toHtmlEscaped(); }

QString GroupLabel(int level, int group) { return LevelName(level) + QStringLiteral(" MON") + QString::number(group); }

QByteArray Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QString ImgTag(const QByteArray& png, int width, int height, const QString& alt) {
  return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\" alt=\"%4\">")
      .arg(QString::fromLatin1(png.toBase64()))
      .arg(width)
      .arg(height)
      .arg(Esc(alt));
}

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
  double maxSec = 1;
  for (const GroupFigures& g : f.groups) maxSec = std::max(maxSec, g.averageSeconds());
  int y = head;
  for (const GroupFigures& g : f.groups) {
    p.setPen(kInk);
    p.setFont(ChartFont(14, true));
    p.drawText(QRect(0, y, 92, row), Qt::AlignLeft | Qt::AlignVCenter, GroupLabel(g.level, g.group));
    p.setFont(ChartFont(13));
    const QString topic = QFontMetrics(p.font()).elidedText(g.topic, Qt::ElideRight, (labelW - 100) * kRatio);
    p.drawText(QRect(96, y, labelW - 100, row), Qt::AlignLeft | Qt::AlignVCenter, topic);
    const int bh = 16, by = y + (row - bh) / 2;
    // accuracy
    p.setPen(Qt::NoPen);
    p.setBrush(kGrid);
    p.drawRoundedRect(QRectF(labelW, by, barW - 50, bh), 3, 3);
    if (g.attempts) {
      p.setBrush(AccuracyColour(g.accuracy()));
      p.drawRoundedRect(QRectF(labelW, by, std::max(2.0, (barW - 50) * g.accuracy()), bh), 3, 3);
    }
    p.setPen(kInk);
    p.setFont(ChartFont(14));
    p.drawText(QRect(labelW + barW - 46, y, 46, row), Qt::AlignLeft | Qt::AlignVCenter, g.attempts ? Percent(g.accuracy()) : QStringLiteral("－"));
    // time
    const int tx = labelW + barW + gap;
    p.setPen(Qt::NoPen);
    p.setBrush(kGrid);
    p.drawRoundedRect(QRectF(tx, by, barW - 50, bh), 3, 3);
    if (g.attempts) {
      p.setBrush(kTime);
      p.drawRoundedRect(QRectF(tx, by, std::max(2.0, (barW - 50) * g.averageSeconds() / maxSec), bh), 3, 3);
    }
    p.setPen(kInk);
    p.drawText(QRect(tx + barW - 46, y, 60, row), Qt::AlignLeft | Qt::AlignVCenter,
               g.attempts ? QString::number(qRound(g.averageSeconds())) + QStringLiteral("秒") : QStringLiteral("－"));
    y += row;
  }
  *heightOut = h;
  return img;
}

// Accuracy day by day as a line, with the number of answers under each point.
QImage ProgressChart(const Figures& f, int* heightOut) {
  const int h = 230, left = 48, right = 20, top = 16, bottom = 52;
  QImage img(kChartWidth * kRatio, h * kRatio, QImage::Format_ARGB32);
  img.fill(kPaper);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kRatio, kRatio);
  const int plotW = kChartWidth - left - right, plotH = h - top - bottom;
  p.setFont(ChartFont(13));
  for (int pct = 0; pct <= 100; pct += 25) {
    const double y = top + plotH * (1 - pct / 100.0);
    p.setPen(QPen(kGrid, pct % 50 ? 0.6 : 1.2));
    p.drawLine(QPointF(left, y), QPointF(left + plotW, y));
    p.setPen(kInk);
    p.drawText(QRectF(0, y - 9, left - 6, 18), Qt::AlignRight | Qt::AlignVCenter, QString::number(pct) + u'%');
  }
  const int n = int(f.days.size());
  auto xOf = [&](int i) { return n <= 1 ? left + plotW / 2.0 : left + 12 + (plotW - 24) * double(i) / (n - 1); };
  auto yOf = [&](double a) { return top + plotH * (1 - a); };
  QPainterPath path;
  bool started = false;
  for (int i = 0; i < n; ++i) {
    if (!f.days[i].attempts) continue;
    const QPointF pt(xOf(i), yOf(f.days[i].accuracy()));
    if (!started) path.moveTo(pt), started = true;
    else path.lineTo(pt);
  }
  p.setPen(QPen(kGood, 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  // Labels of at most about twelve days, so that they never overlap.
  const int every = std::max(1, (n + 11) / 12);
  for (int i = 0; i < n; ++i) {
    const DayFigures& d = f.days[i];
    const double x = xOf(i);
    if (d.attempts) {
      p.setPen(QPen(Qt::white, 1.5));
      p.setBrush(AccuracyColour(d.accuracy()));
      p.drawEllipse(QPointF(x, yOf(d.accuracy())), 5, 5);
    }
    if (i % every == 0 || i == n - 1) {
      p.setPen(kInk);
      p.setFont(ChartFont(13));
      p.drawText(QRectF(x - 30, top + plotH + 4, 60, 18), Qt::AlignCenter, d.day.toString(QStringLiteral("M/d")));
      p.setFont(ChartFont(12));
      p.drawText(QRectF(x - 30, top + plotH + 22, 60, 18), Qt::AlignCenter, QString::number(d.attempts) + QStringLiteral("問"));
    }
  }
  *heightOut = h;
  return img;
}

QString Unescape(const QString& text) {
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

// Typeset answers drawn on a game of their own, so that the running game's answer box and
// layout state are never touched.
class AnswerPainter {
 public:
  explicit AnswerPainter(std::unique_ptr<Game> g) : g_(std::move(g)) {}
  QByteArray operator()(const QString& answerText) {
    if (!g_ || g_->sheets.glyphs.isNull()) return QByteArray();
    Game& g = *g_;
    TypesetCode(g, QChar(13), 3);
    TypesetCode(g, QChar(), 3);
    for (QChar c : Unescape(answerText))
      if (c != QChar(13)) TypesetCode(g, c, 3);
    QImage img = TypesetCanvas(g, 3).screen.convertToFormat(QImage::Format_RGB32);
    // No cursor in a picture of an answer.
    const TypesetState& t = g.typeset;
    if (!t.centredCursor) {
      QPainter p(&img);
      p.fillRect(8 * t.column + 26, t.lineOffset + t.partOffset + 10, 8, 16, Qt::black);
    }
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xffffff) != 0) box |= QRect(x, y, 1, 1);
    if (box.isEmpty()) return QByteArray();
    img = img.copy(box.adjusted(-4, -4, 4, 4));
    return Png(img.scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  }

 private:
  std::unique_ptr<Game> g_;
};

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

QString SlotOfRecordFile(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^RECORD([1-8])(-[0-9-]+)?\\.CSV$"), QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(name);
  return m.hasMatch() ? m.captured(1) : QString();
}

bool WriteText(const QString& path, const QByteArray& bytes, QTextStream& err) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    err << QDir::toNativeSeparators(path) << ": " << f.errorString() << '\n';
    return false;
  }
  return true;
}

}  // namespace

std::function<QString(const std::vector<record::Line>&)> NotebookSection(const QString& appDir, const QString& notePath,
                                                                         std::unique_ptr<Game> scratch) {
  auto painter = std::make_shared<notebook::Painter>(std::move(scratch));
  return [appDir, notePath, painter](const std::vector<record::Line>& lines) {
    notebook::ProblemFiles files(appDir);
    return notebook::ReportSection(notebook::Collect(lines, notebook::ReadNotes(notePath)), files, painter.get());
  };
}

Figures Compute(const std::vector<record::Line>& lines) {
  Figures f;
  std::map<std::pair<int, int>, GroupFigures> groups;
  std::map<QDate, DayFigures> days;
  struct Key {
    int level, group, problem;
    QString answer;
    bool operator<(const Key& o) const {
      return std::tie(level, group, problem, answer) < std::tie(o.level, o.group, o.problem, o.answer);
    }
  };
  std::map<Key, WrongAnswer> wrong;
  using record::Verdict;
  for (const record::Line& l : lines) {
    ++f.turns;
    if (!f.first.isValid() || l.when < f.first) f.first = l.when;
    if (!f.last.isValid() || l.when >= f.last) {
      f.last = l.when;
      f.hero = l.hero;
      f.heroLevel = l.heroLevel;
      f.level = l.level;
    }
    f.hpLost += l.hpLost;
    GroupFigures& g = groups[{l.level, l.group}];
    g.level = l.level;
    g.group = l.group;
    g.hpLost += l.hpLost;
    DayFigures& d = days[l.when.date()];
    d.day = l.when.date();
    if (l.verdict == Verdict::Fled || l.verdict == Verdict::Caught) {
      ++g.flights;
      ++(l.verdict == Verdict::Fled ? f.fled : f.caught);
      continue;
    }
    ++f.attempts, ++g.attempts, ++d.attempts;
    f.seconds += l.seconds;
    g.seconds += l.seconds;
    if (l.verdict == Verdict::Right) ++f.right, ++g.right, ++d.right;
    if (l.verdict == Verdict::TimeUp) ++f.timeUps, ++g.timeUps;
    if (l.verdict == Verdict::Wrong || l.verdict == Verdict::Unlisted) {
      WrongAnswer& w = wrong[{l.level, l.group, l.problem, l.answer}];
      w.level = l.level;
      w.group = l.group;
      w.problem = l.problem;
      w.answer = l.answer;
      w.listed = l.verdict == Verdict::Wrong;
      if (w.listed) w.monsterLine = l.monsterLine;
      ++w.count;
    }
  }
  for (auto& [k, g] : groups) f.groups.push_back(g);
  for (auto& [k, d] : days) f.days.push_back(d);
  for (auto& [k, w] : wrong) f.wrong.push_back(w);
  std::stable_sort(f.wrong.begin(), f.wrong.end(), [](const WrongAnswer& a, const WrongAnswer& b) { return a.count > b.count; });
  if (int(f.wrong.size()) > kTopWrong) f.wrong.resize(kTopWrong);
  return f;
}

QString GroupTopic(const QString& appDir, int level, int group) {
  const QString path = gamefiles::resolve(appDir, QStringLiteral("MON3%1/MON%2.DAT").arg(level).arg(group));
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

QString PageHtml(const PageInput& in) {
  const Figures f = Compute(in.read.lines);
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
      "td.num { text-align: right; }\n"
      ".small { font-size: small; color: #666666; }\n"
      ".code { font-family: 'IPAGothic', monospace; }\n"
      "</style></head><body>\n");
  h += QStringLiteral("<h1>学習の記録</h1>\n");
  h += QStringLiteral("<table cellpadding=\"4\" cellspacing=\"0\"><tr>"
                      "<td><b>主人公</b></td><td>%1</td><td width=\"24\"></td>"
                      "<td><b>問題のレベル</b></td><td>%2</td><td width=\"24\"></td>"
                      "<td><b>主人公のレベル</b></td><td>%3</td><td width=\"24\"></td>"
                      "<td><b>冒険の書</b></td><td>%4</td></tr></table>\n")
           .arg(f.turns ? Esc(f.hero) : QStringLiteral("－"), f.turns ? LevelName(f.level) : QStringLiteral("－"),
                f.turns ? QString::number(f.heroLevel) : QStringLiteral("－"), Esc(in.slotText));
  if (!f.turns) {
    h += QStringLiteral("<p>この冒険の書には、まだ記録がありません。モンスターの問題に答えると、一問ごとにここへ記録されます。</p>\n");
  } else {
    h += QStringLiteral("<p>%1 ～ %2</p>\n").arg(f.first.toString(QStringLiteral("yyyy年M月d日 H:mm")), f.last.toString(QStringLiteral("yyyy年M月d日 H:mm")));
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>答えた問題</th><th>正解</th><th>正答率</th>"
                        "<th>平均時間</th><th>時間切れ</th><th>逃げた</th><th>減った体力</th></tr>"
                        "<tr><td class=\"num\">%1 問</td><td class=\"num\">%2 問</td><td class=\"num\"><b>%3</b></td>"
                        "<td class=\"num\">%4</td><td class=\"num\">%5 回</td><td class=\"num\">%6 回</td><td class=\"num\">%7</td></tr></table>\n")
             .arg(f.attempts)
             .arg(f.right)
             .arg(f.attempts ? Percent(f.accuracy()) : QStringLiteral("－"))
             .arg(f.attempts ? Seconds(f.averageSeconds()) : QStringLiteral("－"))
             .arg(f.timeUps)
             .arg(f.fled + f.caught)
             .arg(f.hpLost);

    std::vector<GroupFigures> groups = f.groups;
    if (in.topic)
      for (GroupFigures& g : groups) g.topic = in.topic(g.level, g.group);
    Figures named = f;
    named.groups = groups;
    h += QStringLiteral("<h2>グループごとの正答率と平均時間</h2>\n");
    int ch = 0;
    const QImage bars = GroupChart(named, &ch);
    h += QStringLiteral("<p>") + ImgTag(Png(bars), kChartWidth, ch, QStringLiteral("グループごとの正答率と平均時間")) + QStringLiteral("</p>\n");
    h += QStringLiteral("<p class=\"small\">正答率と平均時間は、答えた問題（正解・まちがい・時間切れ）で数えます。"
                        "緑は８割以上、黄は５割以上、赤は５割未満です。</p>\n");
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>グループ</th><th>内容</th><th>答えた</th><th>正解</th>"
                        "<th>正答率</th><th>平均時間</th><th>時間切れ</th><th>逃げた</th></tr>\n");
    for (const GroupFigures& g : groups)
      h += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td><td class=\"num\">%5</td>"
                          "<td class=\"num\">%6</td><td class=\"num\">%7</td><td class=\"num\">%8</td></tr>\n")
               .arg(GroupLabel(g.level, g.group), Esc(g.topic))
               .arg(g.attempts)
               .arg(g.right)
               .arg(g.attempts ? Percent(g.accuracy()) : QStringLiteral("－"))
               .arg(g.attempts ? Seconds(g.averageSeconds()) : QStringLiteral("－"))
               .arg(g.timeUps)
               .arg(g.flights);
    h += QStringLiteral("</table>\n");

    h += QStringLiteral("<h2>よくあるまちがい</h2>\n");
    if (f.wrong.empty()) {
      h += QStringLiteral("<p>まちがえた答えはありません。</p>\n");
    } else {
      h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>回数</th><th>問題</th><th>答え</th><th>モンスターのせりふ</th></tr>\n");
      for (const WrongAnswer& w : f.wrong) {
        QString shown = QStringLiteral("<span class=\"code\">%1</span>").arg(Esc(w.answer));
        const QByteArray pic = in.typeset ? in.typeset(w.answer) : QByteArray();
        if (!pic.isEmpty()) {
          const QImage img = QImage::fromData(pic);
          shown = ImgTag(pic, img.width() / 2, img.height() / 2, w.answer) + QStringLiteral("<br>") + shown;
        }
        h += QStringLiteral("<tr><td class=\"num\">%1 回</td><td>%2 の %3 問目</td><td>%4</td><td>%5</td></tr>\n")
                 .arg(w.count)
                 .arg(GroupLabel(w.level, w.group))
                 .arg(w.problem)
                 .arg(shown, w.listed ? QStringLiteral("「") + Esc(w.monsterLine) + QStringLiteral("」")
                                      : QStringLiteral("<span class=\"small\">（問題ファイルにない答え）</span>"));
      }
      h += QStringLiteral("</table>\n");
    }

    h += QStringLiteral("<h2>日ごとの正答率</h2>\n");
    int ph = 0;
    const QImage line = ProgressChart(f, &ph);
    h += QStringLiteral("<p>") + ImgTag(Png(line), kChartWidth, ph, QStringLiteral("日ごとの正答率")) + QStringLiteral("</p>\n");
    h += QStringLiteral("<table class=\"figures\" cellspacing=\"0\"><tr><th>日付</th><th>答えた</th><th>正解</th><th>正答率</th></tr>\n");
    for (const DayFigures& d : f.days)
      h += QStringLiteral("<tr><td>%1</td><td class=\"num\">%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td></tr>\n")
               .arg(d.day.toString(QStringLiteral("yyyy-MM-dd")))
               .arg(d.attempts)
               .arg(d.right)
               .arg(d.attempts ? Percent(d.accuracy()) : QStringLiteral("－"));
    h += QStringLiteral("</table>\n");
  }
  if (in.notebook && f.turns) h += in.notebook(in.read.lines);
  h += QStringLiteral("<p class=\"small\">記録のファイル：%1").arg(Esc(QDir::toNativeSeparators(in.recordPath)));
  if (in.read.tornLast || in.read.badLines)
    h += QStringLiteral("（読めなかった行 %1 行は数えていません）").arg(in.read.badLines + (in.read.tornLast ? 1 : 0));
  h += QStringLiteral("</p>\n</body></html>\n");
  return h;
}

int WriteReport(const QString& gameDir, const QString& saveFolder, const QString& slot, const QString& outFile, QTextStream& err) {
  bool ok = false;
  const int n = slot.toInt(&ok);
  if (!ok || n < 1 || n > 8) {
    err << "--report needs a slot number 1..8\n";
    return 2;
  }
  Game g;
  SetDirectories(g, gameDir);
  PageInput in;
  in.slotText = QString::number(n);
  in.recordPath = record::RecordPath(saveFolder, in.slotText);
  in.read = record::ReadRecordFile(in.recordPath);
  if (!in.read.found) err << QDir::toNativeSeparators(in.recordPath) << ": no record yet\n";
  const QString appDir = g.st.appDir;
  in.topic = [appDir](int level, int group) { return GroupTopic(appDir, level, group); };
  auto painter = std::make_shared<AnswerPainter>(BattleSheetsOf(gameDir));
  in.typeset = [painter](const QString& a) { return (*painter)(a); };
  in.notebook = NotebookSection(appDir, notebook::NotePath(saveFolder, in.slotText), notebook::ScratchFromFolder(gameDir));
  return WriteText(outFile, PageHtml(in).toUtf8(), err) ? 0 : 1;
}

int WriteReportAll(const QString& saveFolder, const QString& outFile, QTextStream& err) {
  const QDir dir(saveFolder);
  QStringList files;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
    if (!SlotOfRecordFile(name).isEmpty()) files << name;
  // Slot by slot; a slot's kept records (dated) before its current one.
  std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    const QString sa = SlotOfRecordFile(a), sb = SlotOfRecordFile(b);
    if (sa != sb) return sa < sb;
    const bool ca = a.size() == 11, cb = b.size() == 11;  // RECORD<n>.CSV
    if (ca != cb) return cb;
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  QByteArray out = "\xEF\xBB\xBF";
  out += (QStringLiteral("冒険の書,記録のファイル,") + record::HeaderLine()).toUtf8() + "\r\n";
  int lines = 0;
  for (const QString& name : files) {
    const record::ReadResult r = record::ReadRecordFile(dir.filePath(name));
    for (const record::Line& l : r.lines) {
      out += (SlotOfRecordFile(name) + u',' + name + u',' + record::FormatLine(l)).toUtf8() + "\r\n";
      ++lines;
    }
  }
  if (!WriteText(outFile, out, err)) return 1;
  err << lines << " lines from " << files.size() << " record files\n";
  return 0;
}

}  // namespace report

void ShowLearningReport(Game& g) {
  const GameState& st = g.st;
  if (st.selectedSlot < 1 || st.selectedSlot > 8 || !g.help) return;
  report::PageInput in;
  in.slotText = NumberText(st.selectedSlot);
  const QString folder = record::RecordFolder(st);
  in.recordPath = record::RecordPath(folder, in.slotText);
  in.read = record::ReadRecordFile(in.recordPath);
  const QString appDir = st.appDir;
  in.topic = [appDir](int level, int group) { return report::GroupTopic(appDir, level, group); };
  auto scratch = std::make_unique<Game>();
  scratch->st = st;
  scratch->sheets = g.sheets;
  auto painter = std::make_shared<report::AnswerPainter>(std::move(scratch));
  in.typeset = [painter](const QString& a) { return (*painter)(a); };
  in.notebook = report::NotebookSection(appDir, notebook::NotePath(folder, in.slotText), notebook::ScratchOf(g));
  const QString path = QDir(folder).filePath(QStringLiteral("REPORT") + in.slotText + QStringLiteral(".HTML"));
  QString error;
  QTextStream err(&error);
  if (!report::WriteText(path, report::PageHtml(in).toUtf8(), err)) {
    if (g.dialogs) g.dialogs->messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), QStringLiteral("学習の記録のページを書き込めません。\n") + error);
    return;
  }
  g.help->page(path);
}
