/*
 * Turns the text picture sources into 32 x 32 ARGB pictures. Library::read parses each file's
 * statements into the tables of one shared Impl: colours, flat letters, emblems, shapes, parts,
 * monsters and portraits. Statements from every file land in the same tables, so a picture may
 * name a shape, part or emblem defined in another file, and names are looked up only when drawing.
 * render finds the picture's shape, compose stamps the worn parts and then the emblem onto a copy
 * of the shape's letter grid, and each letter then becomes a colour with rim light and shade plus
 * a dark outline outside the figure. monsterSheet and portrait draw from whatever has been read so
 * far, so every read must come first.
 */
#include "pixelart.h"

#include <QHash>
#include <QMap>
#include <QPainter>
#include <array>
#include <memory>
#include <vector>

#include "artfile.h"

namespace pixelart {
namespace {

using Grid = std::array<std::array<QChar, kSize>, kSize>;
// Background letter; compose and render also treat a space as background.
constexpr QChar kEmpty = u'.';
// The letter compose writes for emblem pixels; render colours it with the picture's symColour,
// never shades it, and outlines it with the colour of 'b'.
constexpr QChar kEmblem = u'*';

struct Point {
  int x = 0, y = 0;
};

// anchors are where parts are pinned, plus the one called "emblem" on which an emblem is centred;
// defaults give a letter's colour when the picture gives none.
struct Shape {
  Grid grid;
  QHash<QString, Point> anchors;
  QHash<QChar, unsigned> defaults;
};

// rows may have any width and count. Part pixels that fall outside the 32 x 32 grid are dropped
// when composing.
struct Part {
  QStringList rows;
  QString anchor;
  Point pin;  // the part's pixel that lies on the anchor
};

struct Sym {
  QStringList rows;
};

// colours override the shape's defaults and the global colours. wear is applied in order, so a
// later part overwrites an earlier one where they overlap. where is split back at its last colon
// by fault.
struct Picture {
  QString name;
  QString shape;
  QHash<QChar, unsigned> colours;
  QStringList wear;
  QString sym;
  unsigned symColour = 0xfff8f8f8u;
  QString where;  // file:line, for faults found when drawing
};

unsigned mix(unsigned c, unsigned to, double t) {
  auto ch = [&](int s) {
    const double a = (c >> s) & 0xff, b = (to >> s) & 0xff;
    return unsigned(a + (b - a) * t + 0.5) << s;
  };
  return 0xff000000u | ch(16) | ch(8) | ch(0);
}
unsigned darker(unsigned c, double t) { return mix(c, 0xff000000u, t); }
unsigned lighter(unsigned c, double t) { return mix(c, 0xffffffffu, t); }

}  // namespace

struct Library::Impl {
  QHash<QChar, unsigned> globalColours;
  QString flat;  // letters drawn without light and shade
  QHash<QString, Shape> shapes;
  QHash<QString, Part> parts;
  QHash<QString, Sym> syms;
  QMap<int, Picture> monsters;
  QHash<QString, Picture> portraits;

  // Reads raw lines, so leading spaces in a row are kept, until a line whose trimmed text is
  // "end". width 0 turns off the check; otherwise the untrimmed length must match exactly.
  QStringList rowsUntilEnd(ArtFile& f, int width) {
    QStringList rows;
    for (;;) {
      QString r = f.rawLine();
      const QString t = r.trimmed();
      if (t == QLatin1String("end")) return rows;
      if (width > 0 && r.size() != width)
        f.fail(QStringLiteral("a row of %1 characters expected, found %2").arg(width).arg(r.size()));
      rows << r;
    }
  }

  // With "mirror" only the left 16 columns are written, and column x of the right half copies
  // column 31 - x. For example, x = 20 reads column 11.
  void readShape(ArtFile& f, const QStringList& w) {
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != QLatin1String("mirror")))
      f.fail(QStringLiteral("expected \"shape NAME [mirror]\""));
    const bool mirror = w.size() == 3;
    Shape s;
    for (auto& row : s.grid) row.fill(kEmpty);
    // Anchors and default colours first, then the rows up to "end".
    for (;;) {
      // Each "anchor" and "default" statement must come before "rows"; any other statement is a
      // fault. Repeating an anchor name replaces its point.
      const QString st = f.statement();
      const QStringList a = st.split(u' ', Qt::SkipEmptyParts);
      if (a.value(0) == QLatin1String("anchor") && a.size() == 4) {
        bool ox = false, oy = false;
        s.anchors[a[1]] = Point{a[2].toInt(&ox), a[3].toInt(&oy)};
        if (!ox || !oy) f.fail(QStringLiteral("expected \"anchor NAME X Y\""));
      } else if (a.value(0) == QLatin1String("default")) {
        for (int i = 1; i < a.size(); ++i) {
          // Each token must be at least "L=" plus one character; the letter is its first character
          // and the colour text starts after the '='.
          if (a[i].size() < 3 || a[i][1] != u'=') f.fail(QStringLiteral("expected LETTER=#rrggbb"));
          s.defaults[a[i][0]] = parseColour(f, a[i].mid(2));
        }
      } else if (st == QLatin1String("rows")) {
        break;
      } else {
        f.fail(QStringLiteral("expected \"anchor\", \"default\" or \"rows\""));
      }
    }
    const QStringList rows = rowsUntilEnd(f, mirror ? kSize / 2 : kSize);
    // Exactly kSize rows are required; the message text hard-codes that number.
    if (rows.size() != kSize) f.fail(QStringLiteral("a shape has 32 rows, found %1").arg(rows.size()));
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        s.grid[y][x] = mirror ? rows[y][x < kSize / 2 ? x : kSize - 1 - x] : rows[y][x];
    shapes[w[1]] = s;
  }

  // `first` is the index of the picture's name in w: 2 for "monster K NAME SHAPE", 1 for "portrait
  // NAME SHAPE". The callers have already checked that w holds at least the name and shape. Every
  // later word is a key=value pair.
  Picture readPicture(ArtFile& f, const QStringList& w, int first) {
    Picture p;
    p.where = f.path() + u':' + QString::number(f.line());
    p.name = w[first];
    p.shape = w[first + 1];
    for (int i = first + 2; i < w.size(); ++i) {
      const int eq = w[i].indexOf(u'=');
      // Rejects both a word without '=' (index -1) and one with an empty key (index 0).
      if (eq < 1) f.fail(QStringLiteral("expected key=value: ") + w[i]);
      const QString key = w[i].left(eq), value = w[i].mid(eq + 1);
      if (key == QLatin1String("wear")) p.wear = value.split(u',', Qt::SkipEmptyParts);
      else if (key == QLatin1String("sym")) p.sym = value;
      else if (key == QLatin1String("symc")) p.symColour = parseColour(f, value);
      else if (key.size() == 1) p.colours[key[0]] = parseColour(f, value);
      else f.fail(QStringLiteral("unknown key: ") + key);
    }
    return p;
  }

  // Statements are read until statement() returns an empty string.
  void read(const QString& path) {
    ArtFile f(path);
    for (QString st = f.statement(); !st.isEmpty(); st = f.statement()) {
      const QStringList w = st.split(u' ', Qt::SkipEmptyParts);
      const QString& kw = w[0];
      if (kw == QLatin1String("colour")) {
        if (w.size() != 3 || w[1].size() != 1) f.fail(QStringLiteral("expected \"colour LETTER #rrggbb\""));
        globalColours[w[1][0]] = parseColour(f, w[2]);
      } else if (kw == QLatin1String("flat")) {
        if (w.size() != 2) f.fail(QStringLiteral("expected \"flat LETTERS\""));
        // Flat letters accumulate across statements and files; they are never replaced.
        flat += w[1];
      } else if (kw == QLatin1String("sym")) {
        if (w.size() != 2) f.fail(QStringLiteral("expected \"sym NAME\""));
        Sym s;
        s.rows = rowsUntilEnd(f, 0);
        if (s.rows.isEmpty()) f.fail(QStringLiteral("an empty emblem"));
        // A later emblem with the same name replaces the earlier one, as do shapes and parts.
        syms[w[1]] = s;
      } else if (kw == QLatin1String("shape")) {
        readShape(f, w);
      } else if (kw == QLatin1String("part")) {
        bool ox = false, oy = false;
        if (w.size() != 5) f.fail(QStringLiteral("expected \"part NAME ANCHOR X Y\""));
        Part p;
        p.anchor = w[2];
        p.pin = Point{w[3].toInt(&ox), w[4].toInt(&oy)};
        if (!ox || !oy) f.fail(QStringLiteral("expected \"part NAME ANCHOR X Y\""));
        p.rows = rowsUntilEnd(f, 0);
        parts[w[1]] = p;
      } else if (kw == QLatin1String("monster")) {
        bool ok = false;
        const int k = w.value(1).toInt(&ok);
        // Monster numbers run from 1 to kMonsters, and each number may be given only once across
        // all files read into this library.
        if (w.size() < 4 || !ok || k < 1 || k > kMonsters)
          f.fail(QStringLiteral("expected \"monster K NAME SHAPE key=value...\" with K from 1 to 64"));
        if (monsters.contains(k)) f.fail(QStringLiteral("monster %1 given twice").arg(k));
        monsters[k] = readPicture(f, w, 2);
      } else if (kw == QLatin1String("portrait")) {
        if (w.size() < 3) f.fail(QStringLiteral("expected \"portrait NAME SHAPE key=value...\""));
        Picture p = readPicture(f, w, 1);
        // Portraits are keyed by their name, so a repeated name silently replaces the earlier
        // portrait.
        portraits[p.name] = p;
      } else {
        f.fail(QStringLiteral("unknown statement: ") + kw);
      }
    }
  }

  // Splits where at its last colon, so a path that itself contains colons keeps them; the text
  // after the colon is the line number.
  [[noreturn]] static void fault(const Picture& p, const QString& message) {
    const int colon = p.where.lastIndexOf(u':');
    throw ArtError(p.where.left(colon), p.where.mid(colon + 1).toInt(), message);
  }

  // Shape, parts and emblem composed into one grid of letters.
  Grid compose(const Picture& p, const Shape& s) const {
    // A part pixel (px, py) lands at anchor + (px, py) - pin. With anchor (10, 5) and pin (2, 1),
    // the part's pixel (0, 0) goes to (8, 4). '.' and space are see-through.
    Grid g = s.grid;
    for (const QString& name : p.wear) {
      const auto it = parts.find(name);
      if (it == parts.end()) fault(p, QStringLiteral("no part called ") + name);
      const auto at = s.anchors.find(it->anchor);
      if (at == s.anchors.end()) fault(p, QStringLiteral("shape %1 has no anchor %2").arg(p.shape, it->anchor));
      for (int py = 0; py < it->rows.size(); ++py)
        for (int px = 0; px < it->rows[py].size(); ++px) {
          const QChar c = it->rows[py][px];
          const int x = at->x + px - it->pin.x, y = at->y + py - it->pin.y;
          if (c == kEmpty || c == u' ' || x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
          g[y][x] = c;
        }
    }
    // The emblem is drawn after the parts, so it covers them. It is centred on the "emblem" anchor
    // by its widest row and its row count: 5 wide and 3 tall at (16, 10) starts at (14, 9). Only
    // 'X' cells are drawn.
    if (!p.sym.isEmpty()) {
      const auto it = syms.find(p.sym);
      if (it == syms.end()) fault(p, QStringLiteral("no emblem called ") + p.sym);
      const auto at = s.anchors.find(QStringLiteral("emblem"));
      if (at == s.anchors.end()) fault(p, QStringLiteral("shape %1 has no anchor emblem").arg(p.shape));
      int w = 0;
      for (const QString& r : it->rows) w = std::max(w, int(r.size()));
      const int x0 = at->x - w / 2, y0 = at->y - int(it->rows.size()) / 2;
      for (int py = 0; py < it->rows.size(); ++py)
        for (int px = 0; px < it->rows[py].size(); ++px) {
          const int x = x0 + px, y = y0 + py;
          if (it->rows[py][px] == u'X' && x >= 0 && y >= 0 && x < kSize && y < kSize) g[y][x] = kEmblem;
        }
    }
    return g;
  }

  QImage render(const Picture& p) const {
    const auto si = shapes.find(p.shape);
    if (si == shapes.end()) fault(p, QStringLiteral("no shape called ") + p.shape);
    const Grid g = compose(p, *si);
    // Precedence: the picture's own colour, then the shape's default, then the global palette.
    auto lookup = [&](QChar c, unsigned* out) {
      if (auto it = p.colours.find(c); it != p.colours.end()) *out = *it;
      else if (auto it = si->defaults.find(c); it != si->defaults.end()) *out = *it;
      else if (auto it = globalColours.find(c); it != globalColours.end()) *out = *it;
      else return false;
      return true;
    };
    auto colourOf = [&](QChar c) -> unsigned {
      unsigned col = 0;
      if (c == kEmblem) return p.symColour;
      if (lookup(c, &col)) return col;
      // Inner lines: the body's colour (or the armour's) darkened.
      if (c == u'o' && (lookup(u'b', &col) || lookup(u'g', &col))) return darker(col, 0.55);
      // fault throws, so control never reaches the end of the lambda without a colour.
      fault(p, QStringLiteral("no colour for letter %1 of shape %2").arg(c).arg(p.shape));
    };
    auto at = [&](int x, int y) -> QChar {
      return x < 0 || y < 0 || x >= kSize || y >= kSize ? kEmpty : g[y][x];
    };
    // A cell outside the grid counts as background, so the figure's border pixels get rim shading
    // and the outline pass can test neighbours freely.
    auto bg = [&](int x, int y) { return at(x, y) == kEmpty || at(x, y) == u' '; };

    QImage img(kSize, kSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const QChar c = g[y][x];
        if (bg(x, y)) continue;
        unsigned col = colourOf(c);
        // Emblem, 'o' lines and flat letters keep their plain colour.
        const bool shaded = c != kEmblem && c != u'o' && !flat.contains(c);
        // The tests are ordered: a pixel with background to its right or below is shaded even if
        // it also has background to its left or above. Only interior pixels can get the
        // cast-shadow line.
        if (shaded) {
          // Light from the upper left: the lower and right rims fall into shade, the upper and
          // left rims catch the light; a region resting on another casts a line of shade.
          if (bg(x + 1, y) || bg(x, y + 1))
            col = darker(col, 0.32);
          else if (bg(x - 1, y) || bg(x, y - 1))
            col = lighter(col, 0.28);
          else if (at(x, y + 1) != c && at(x, y + 1) != kEmblem && at(x, y + 1) != u'o')
            col = darker(col, 0.22);
        }
        // col is already an opaque ARGB value from mix or the tables.
        img.setPixel(x, y, col);
      }
    // A dark rim around the whole figure, tinted by what it borders.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // The outline uses only background pixels, so it adds a one-pixel ring outside the figure;
        // the figure's own pixels are never overwritten.
        if (!bg(x, y)) continue;
        // Neighbours are tried below, left, right, then above; the first figure neighbour found
        // picks the tint. An emblem neighbour uses the colour of 'b', so that letter then needs a
        // colour.
        static const int dx[] = {0, -1, 1, 0}, dy[] = {1, 0, 0, -1};
        for (int i = 0; i < 4; ++i) {
          if (bg(x + dx[i], y + dy[i])) continue;
          const QChar n = at(x + dx[i], y + dy[i]);
          img.setPixel(x, y, darker(n == kEmblem ? colourOf(u'b') : colourOf(n), 0.7));
          break;
        }
      }
    return img;
  }
};

// Created on the first read; the const drawing methods check d_ for null instead of creating it.
Library::Impl& Library::impl() {
  if (!d_) d_ = std::make_shared<Impl>();
  return *d_;
}

void Library::read(const QString& path) { impl().read(path); }

QImage Library::monsterSheet() const {
  // 16 x 4 cells of 32 pixels make a 512 x 128 sheet. Transparent parts of a monster stay black.
  // Monster 17, for example, goes to column 0, row 1, at (0, 32).
  QImage sheet(kSheetCols * kSize, kSheetRows * kSize, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  if (!d_) throw ArtError(QStringLiteral("monsters"), 0, QStringLiteral("no sources read"));
  QPainter painter(&sheet);
  for (int k = 1; k <= kMonsters; ++k) {
    const auto it = d_->monsters.find(k);
    // Every number from 1 to kMonsters must have been read; the first gap stops the whole sheet.
    if (it == d_->monsters.end()) throw ArtError(QStringLiteral("monsters"), 0, QStringLiteral("monster %1 is missing").arg(k));
    painter.drawImage(((k - 1) % kSheetCols) * kSize, ((k - 1) / kSheetCols) * kSize, d_->render(*it));
  }
  return sheet;
}

QImage Library::portrait(const QString& name) const {
  if (!d_ || !d_->portraits.contains(name))
    throw ArtError(QStringLiteral("portraits"), 0, QStringLiteral("no portrait called ") + name);
  return d_->render(d_->portraits[name]);
}

// QMap keeps the keys sorted, so the lines come out in ascending monster number.
QStringList Library::monsterNames() const {
  QStringList out;
  if (!d_) return out;
  for (auto it = d_->monsters.begin(); it != d_->monsters.end(); ++it)
    out << QStringLiteral("%1 %2").arg(it.key()).arg(it->name);
  return out;
}

}  // namespace pixelart
