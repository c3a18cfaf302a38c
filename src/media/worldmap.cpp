/*
 * Builds the help file's world map picture from map files. ReadMapLinks pulls neighbour ids,
 * title, cell codes and warps from one file, and LayOutRegion places a region's maps on a grid by
 * walking those neighbour links from a root. RegionLabels finds warps leading out of the region
 * and names them by their target's title. ComposeRegion pastes one picture per placed map (for
 * instance from SketchMap) into one image, and FinishWorldMap scales it down and writes the
 * labels. The labels' full-size pixels and the composed picture must therefore come from the same
 * layout.
 */
#include "media/worldmap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <deque>

#include "text/recordfile.h"
#include "text/textutil.h"

namespace {

constexpr int kCell = 32;
constexpr int kMapW = 20 * kCell;
constexpr int kMapH = 12 * kCell;

// Replaces each asterisk with a fixed word and trims the ends; a title that ends up empty gets no
// label in RegionLabels.
QString shownTitle(QString t) {
  t.replace(QLatin1Char('*'), QStringLiteral("主人公"));
  return t.trimmed();
}

}  // namespace

MapLinks ReadMapLinks(const QString& path, int id) {
  TextRecordFile f = TextRecordFile::open(path);
  MapLinks m;
  m.id = id;
  m.east = f.readInt16();
  m.west = f.readInt16();
  m.north = f.readInt16();
  m.south = f.readInt16();
  m.title = f.readText();
  // Three numbers and four texts after the title are read only to move past them to the cell
  // lines.
  f.readInt16();
  f.readInt16();
  f.readInt16();
  for (int i = 0; i < 4; ++i) f.readText();
  for (int row = 1; row <= 12; ++row) {
    if (f.atVeryEnd()) f.fail(QStringLiteral("the map ends before its twelfth cell line"));
    const int line = f.line();
    QStringList cells = f.readLine().split(QLatin1Char(','));
    // Example of the merge: a line of 22 comma-separated fields keeps fields 1 to 19 as they are
    // and joins fields 20 to 22, commas included, into cell 20. cells[0] is never filled.
    if (cells.size() < 20) f.failAt(line, QStringLiteral("a cell line needs twenty cells"));
    // Cell 20 keeps whatever follows the nineteenth comma.
    const QString last = cells.mid(19).join(QLatin1Char(','));
    cells = cells.mid(0, 19);
    cells << last;
    m.cells[row] = cells;
  }
  for (int w = 1; w <= 4; ++w) {
    MapLinks::Warp warp;
    warp.col = f.readInt16();
    warp.row = f.readInt16();
    warp.target = f.readInt16();
    f.readInt16();
    f.readInt16();
    // Each file holds four warp records of five numbers, the last two unused. Only warps inside
    // the 20 by 12 grid with a positive target are kept.
    if (warp.col >= 1 && warp.col <= 20 && warp.row >= 1 && warp.row <= 12 && warp.target > 0) m.warps.push_back(warp);
  }
  return m;
}

RegionLayout LayOutRegion(const std::map<int, MapLinks>& maps, int root, const std::function<bool(int)>& inRegion) {
  RegionLayout out;
  if (!maps.count(root) || !inRegion(root)) return out;
  // QPoint has no ordering of its own, so places are ordered row by row; this map answers which
  // map already occupies a place.
  std::map<QPoint, int, bool (*)(const QPoint&, const QPoint&)> taken(
      [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
  std::deque<int> queue{root};
  out.at[root] = QPoint(0, 0);
  taken[QPoint(0, 0)] = root;
  // Breadth-first walk: a map's place is fixed when it is first reached, so the first placement
  // wins. A later link that disagrees, or that lands on an occupied place, goes into faults
  // instead of moving anything. Self-links, ids of 0 or below, and ids outside maps or the region
  // are skipped. A missing or out-of-region root returns an empty layout with 0 columns and rows.
  while (!queue.empty()) {
    const MapLinks& m = maps.at(queue.front());
    queue.pop_front();
    const QPoint here = out.at[m.id];
    const std::pair<int, QPoint> links[] = {
        {m.east, QPoint(1, 0)}, {m.west, QPoint(-1, 0)}, {m.north, QPoint(0, -1)}, {m.south, QPoint(0, 1)}};
    for (const auto& [id, step] : links) {
      if (id <= 0 || id == m.id || !maps.count(id) || !inRegion(id)) continue;
      const QPoint there = here + step;
      auto placed = out.at.find(id);
      if (placed != out.at.end()) {
        if (placed->second != there)
          out.faults << QStringLiteral("map %1 is reached from map %2 at another place than before").arg(id).arg(m.id);
        continue;
      }
      auto occupant = taken.find(there);
      if (occupant != taken.end()) {
        out.faults << QStringLiteral("maps %1 and %2 would lie on the same place").arg(occupant->second).arg(id);
        continue;
      }
      out.at[id] = there;
      taken[there] = id;
      queue.push_back(id);
    }
  }
  // Shifts every place so the smallest coordinates become 0. A root at (0,0), its west neighbour
  // at (-1,0) and that one's north neighbour at (-1,-1) end at (1,1), (0,1) and (0,0), with 2
  // columns and 2 rows.
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const auto& [id, p] : out.at) {
    minX = std::min(minX, p.x());
    minY = std::min(minY, p.y());
    maxX = std::max(maxX, p.x());
    maxY = std::max(maxY, p.y());
  }
  for (auto& [id, p] : out.at) p -= QPoint(minX, minY);
  out.cols = maxX - minX + 1;
  out.rows = maxY - minY + 1;
  return out;
}

std::vector<WorldLabel> RegionLabels(const std::map<int, MapLinks>& maps, const RegionLayout& layout) {
  std::vector<WorldLabel> labels;
  for (const auto& [id, cell] : layout.at) {
    const MapLinks& m = maps.at(id);
    for (const MapLinks::Warp& w : m.warps) {
      if (layout.at.count(w.target)) continue;  // a warp inside the region is no place of its own
      auto target = maps.find(w.target);
      const QString text = target != maps.end() ? shownTitle(target->second.title) : QString();
      if (text.isEmpty()) continue;
      // The label sits at the warp cell's centre in full-size pixels. A map at layout cell (1,0)
      // with a warp at column 3, row 2 gives x = 640 + 64 + 16 = 720 and y = 0 + 32 + 16 = 48.
      const QPoint pixel(cell.x() * kMapW + (w.col - 1) * kCell + kCell / 2, cell.y() * kMapH + (w.row - 1) * kCell + kCell / 2);
      // Several doors of one place (a town's gates) get one label.
      bool near = false;
      // The same text within a Manhattan distance of 192 pixels counts as one place. Labels are
      // kept in the order the maps are visited, by ascending id.
      for (const WorldLabel& l : labels)
        if (l.text == text && (l.pixel - pixel).manhattanLength() < 6 * kCell) near = true;
      if (!near) labels.push_back({pixel, text});
    }
  }
  return labels;
}

QImage ComposeRegion(const RegionLayout& layout, const std::function<QImage(int id)>& picture) {
  // Even an empty layout gets one map-sized image; a null picture leaves its place in the
  // background colour.
  QImage out(std::max(1, layout.cols) * kMapW, std::max(1, layout.rows) * kMapH, QImage::Format_RGB32);
  out.fill(QColor(0x1c, 0x25, 0x41));  // where no map lies
  QPainter p(&out);
  for (const auto& [id, cell] : layout.at) {
    const QImage img = picture(id);
    if (img.isNull()) continue;
    p.drawImage(QRect(cell.x() * kMapW, cell.y() * kMapH, kMapW, kMapH), img);
  }
  return out;
}

QImage SketchMap(const MapLinks& map) {
  QImage img(kMapW, kMapH, QImage::Format_RGB32);
  img.fill(QColor(0x30, 0x30, 0x30));
  QPainter p(&img);
  for (int row = 1; row <= 12; ++row) {
    for (int col = 1; col <= 20 && col <= map.cells[row].size(); ++col) {
      const long long tile = NumericValue(map.cells[row][col - 1]);
      QColor c(0x6c, 0xb0, 0x4c);                                   // open ground
      // Ranges are tested in this order, so a code takes the first one it falls in. A row with
      // fewer than twenty cells draws only the cells it has.
      if (tile >= 83 && tile <= 100) c = QColor(0x6b, 0x5a, 0x48);  // walls, rock, trees
      else if (tile == 74) c = QColor(0x8c, 0xd0, 0xe8);            // shallow water
      else if (tile == 75) c = QColor(0x2f, 0x64, 0xb4);            // deep water
      else if (tile >= 80 && tile <= 82) c = QColor(0xa0, 0x80, 0x50);
      else if (tile >= 31 && tile <= 35) c = QColor(0xe0, 0x90, 0x30);
      p.fillRect((col - 1) * kCell, (row - 1) * kCell, kCell, kCell, c);
    }
  }
  p.setPen(QColor(0, 0, 0, 40));
  for (int x = 0; x <= kMapW; x += kCell) p.drawLine(x, 0, x, kMapH);
  for (int y = 0; y <= kMapH; y += kCell) p.drawLine(0, y, kMapW, y);
  for (const MapLinks::Warp& w : map.warps) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd0, 0x30, 0x30));
    p.drawEllipse(QPoint((w.col - 1) * kCell + kCell / 2, (w.row - 1) * kCell + kCell / 2), 10, 10);
  }
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(28);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, 200));
  p.drawText(QRect(0, 0, kMapW, kMapH), Qt::AlignCenter, QStringLiteral("MAP%1").arg(map.id));
  p.setPen(QColor(255, 255, 255, 90));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, kMapW - 1, kMapH - 1);
  return img;
}

QImage FinishWorldMap(const QImage& full, const std::vector<WorldLabel>& labels, int maxWidth) {
  // Only shrinks: a 1920-pixel-wide picture with maxWidth 960 gets scale 0.5, so a label at
  // (720,48) is drawn at (360,24). A maxWidth of 0 or below keeps full size.
  const double scale = (maxWidth > 0 && full.width() > maxWidth) ? double(maxWidth) / full.width() : 1.0;
  QImage out = scale < 1.0 ? full.scaled(qRound(full.width() * scale), qRound(full.height() * scale), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation)
                           : full.copy();
  out = out.convertToFormat(QImage::Format_RGB32);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  const QFontMetrics fm(f);
  // Each label above its place, or where it overlaps no label placed before: below, or moved
  // sideways.
  std::vector<QRectF> taken;
  // All dots are drawn and reserved first, so no label box chosen below may cover any dot, even
  // one belonging to a later label.
  for (const WorldLabel& l : labels) {
    const QPointF at(l.pixel.x() * scale, l.pixel.y() * scale);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(0xd0, 0x20, 0x20));
    p.drawEllipse(at, 4.5, 4.5);
    taken.push_back(QRectF(at.x() - 5, at.y() - 5, 10, 10));
  }
  for (const WorldLabel& l : labels) {
    const QPointF at(l.pixel.x() * scale, l.pixel.y() * scale);
    const int w = fm.horizontalAdvance(l.text) + 10, h = fm.height() + 4;
    auto fit = [&](double x, double y) {
      QRectF r(x, y, w, h);
      r.moveLeft(std::clamp(r.left(), 2.0, std::max(2.0, out.width() - w - 2.0)));
      r.moveTop(std::clamp(r.top(), 2.0, std::max(2.0, out.height() - h - 2.0)));
      return r;
    };
    const double cx = at.x() - w / 2.0;
    // Candidates in order: above, below, right, left, two heights above and two heights below,
    // each clamped to keep 2 pixels from the image edge. The first that meets nothing already
    // taken is used; if all collide, the box above is drawn anyway.
    const QRectF tries[] = {fit(cx, at.y() - 8 - h), fit(cx, at.y() + 8), fit(at.x() + 8, at.y() - h / 2.0),
                            fit(at.x() - 8 - w, at.y() - h / 2.0), fit(cx, at.y() - 8 - 2 * h), fit(cx, at.y() + 8 + h)};
    QRectF box = tries[0];
    for (const QRectF& t : tries) {
      if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& o) { return o.intersects(t); })) {
        box = t;
        break;
      }
    }
    taken.push_back(box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, l.text);
  }
  return out;
}
