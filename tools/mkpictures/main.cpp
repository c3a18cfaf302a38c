// Turns the picture sources of content/pictures into the PNG files of the game folder.
// Usage: mkpictures SRC_DIR DST_DIR
//
// SRC_DIR/colours.pal names the colours, one a line:   g #38b764  grass
// Every SRC_DIR/*.pic describes pictures made of character grids:
//   sheet NAME.png COLS ROWS CELL   a sheet of COLS x ROWS square cells of CELL pixels
//   image NAME.png WIDTH HEIGHT     a single picture (one cell, addressed as cell 0 0)
//   background #rrggbb | C | none   what lies under every cell (default #000000)
//   colours N                       the finished picture may use at most N colours
//   mask NAME.png                   also write the silhouettes: black where the picture is
//                                   not background, white elsewhere
//   cell COL ROW NAME [from C R] [mirror] [flip] [X=Y ...]
//     followed by the rows of the cell: one character a pixel, all rows the same width w.
//     A grid narrower than the cell is enlarged by cell / w (16 characters make a 32 px cell
//     of 2 x 2 blocks). '.' leaves what is under: the cell named by `from` (mirrored or
//     flipped when asked, with colour X of the palette turned into Y for each X=Y),
//     otherwise the background.
// Lines starting with '#' outside a grid are comments. Faults are reported as path:line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// The palette read from colours.pal; the same colour may be reached from several characters but
// appears once in order.
struct Fault {
  QString where;
  QString message;
};

struct Palette {
  // Character to colour. '.' is never a key, because readPalette refuses it so that grids can use
  // it for pixels left as they are.
  QHash<QChar, QRgb> colours;
  QList<QRgb> order;  // first-defined first; the colour table of indexed pictures follows it
};

// One sheet or image under construction, from its header line until the next header or the end of
// its .pic file; finish() turns it into files.
struct Picture {
  QString name;
  QString where;  // file:line of its header
  // An image header keeps cols and rows at 1 and takes its width and height as one cell, so cell 0
  // 0 covers all of it.
  int cols = 1, rows = 1, cellW = 0, cellH = 0;
  std::optional<QRgb> background = qRgb(0, 0, 0);  // nullopt: transparent
  // 0 means no limit; the colours directive accepts 2..256, the range an 8-bit colour table can
  // hold.
  int colourLimit = 0;
  QString colourLimitWhere;
  QString maskName;
  QImage image;
  // For example, col 2 row 1 of a 4-column sheet is stored as 6; `from` words and the drawn-twice
  // check look here.
  QSet<int> defined;  // cells already drawn, as row * cols + col
};

// Keeps the state that spans every .pic file: the palette, the one picture being drawn and the
// names already written, so a name made in one file is reported when another file makes it again.
// Faults are counted rather than thrown, so one run reports every problem it finds.
class Builder {
 public:
  explicit Builder(QString dst) : dst_(std::move(dst)) {}

  bool readPalette(const QString& path);
  void readPictureFile(const QString& path);
  int faults() const { return faults_; }

 private:
  // Prints the position and message and counts it; main returns 1 whenever the count is not zero.
  void fault(const QString& where, const QString& message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(where), qPrintable(message));
    ++faults_;
  }
  std::optional<QRgb> parseColour(const QString& text, bool* ok) const;
  void begin(Picture p);
  void finish();
  void readCell(const QStringList& words, const QStringList& lines, int* index, const QString& path);
  bool write(const QImage& image, const QString& name, const QString& where);

  QString dst_;
  Palette palette_;
  std::optional<Picture> current_;
  QSet<QString> written_;
  int faults_ = 0;
};

// Formats the path:line position used in fault messages; line is 1-based.
QString at(const QString& path, int line) { return path + u':' + QString::number(line); }

// Only a file that cannot be opened returns false and stops the run; bad lines are reported and
// skipped, so the rest of the palette stays usable.
bool Builder::readPalette(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    fault(path, QStringLiteral("cannot read"));
    return false;
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
    const QString where = at(path, i + 1);
    // '.' is refused because grids use it for pixels left as they are, so it can never name a
    // colour.
    if (w.size() < 2 || w[0].size() != 1 || w[0] == u"." || !w[1].startsWith(u'#') || w[1].size() != 7) {
      fault(where, QStringLiteral("expected: CHARACTER #rrggbb [name]"));
      continue;
    }
    bool ok = false;
    // The six hex digits after '#' become 0xrrggbb; toUInt fails on any non-hex digit.
    const uint v = w[1].mid(1).toUInt(&ok, 16);
    if (!ok) {
      fault(where, QStringLiteral("bad colour %1").arg(w[1]));
      continue;
    }
    const QChar c = w[0][0];
    if (palette_.colours.contains(c)) {
      fault(where, QStringLiteral("'%1' is defined twice").arg(c));
      continue;
    }
    // qRgb sets alpha to 255, so palette colours are always opaque.
    const QRgb rgb = qRgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    palette_.colours.insert(c, rgb);
    // Two characters with the same colour share one entry, so the colour table built from order
    // never holds a colour twice.
    if (!palette_.order.contains(rgb)) palette_.order.append(rgb);
  }
  return true;
}

// A nullopt result means two things: with *ok true the text was 'none' (transparent); with *ok
// false it was neither a palette character nor #rrggbb.
std::optional<QRgb> Builder::parseColour(const QString& text, bool* ok) const {
  *ok = true;
  if (text == u"none") return std::nullopt;
  if (text.size() == 1 && palette_.colours.contains(text[0])) return palette_.colours.value(text[0]);
  if (text.startsWith(u'#') && text.size() == 7) {
    const uint v = text.mid(1).toUInt(ok, 16);
    if (*ok) return qRgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  }
  *ok = false;
  return std::nullopt;
}

// Writes out the picture in progress first, so pictures are built one at a time in file order. A
// name already written is reported, yet the new picture is still drawn and its file written again.
void Builder::begin(Picture p) {
  finish();
  if (written_.contains(p.name)) fault(p.where, QStringLiteral("%1 is made twice").arg(p.name));
  // ARGB32 holds both opaque and transparent backgrounds; finish() decides the saved format.
  p.image = QImage(p.cols * p.cellW, p.rows * p.cellH, QImage::Format_ARGB32);
  p.image.fill(p.background ? *p.background : qRgba(0, 0, 0, 0));
  current_ = std::move(p);
}

// Names are checked so that every output lands directly in the destination folder.
bool Builder::write(const QImage& image, const QString& name, const QString& where) {
  if (name.contains(u'/') || name.contains(u'\\') || !name.endsWith(QStringLiteral(".png"))) {
    fault(where, QStringLiteral("output names are plain NAME.png files"));
    return false;
  }
  // Recorded before saving, so a name whose write fails still counts for the made-twice check.
  written_.insert(name);
  // QSaveFile writes a temporary file and replaces the target only on commit, so a failed save
  // leaves any earlier file in place.
  QSaveFile out(dst_ + u'/' + name);
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
    fault(where, QStringLiteral("cannot write %1").arg(out.fileName()));
    return false;
  }
  return true;
}

// Writes the picture, then its mask if one was named. The picture is detached from current_ first,
// so a second call does nothing.
void Builder::finish() {
  if (!current_) return;
  Picture p = std::move(*current_);
  current_.reset();
  const bool opaque = p.background.has_value();
  // An opaque background drops alpha; a transparent one keeps it.
  QImage out = p.image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);

  // The colour limit is enforced only on opaque pictures; transparent ones are saved as ARGB32
  // without counting.
  if (p.colourLimit > 0 && opaque) {
    QList<QRgb> used;
    for (QRgb c : palette_.order) used.append(c);
    QSet<QRgb> seen;
    for (int y = 0; y < out.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
      // Alpha is forced to 255 so that each colour is counted once, whatever its stored alpha.
      for (int x = 0; x < out.width(); ++x) seen.insert(line[x] | 0xff000000u);
    }
    // Over the limit, the fault is reported and the picture is still written in full colour.
    if (seen.size() > p.colourLimit) {
      fault(p.colourLimitWhere,
            QStringLiteral("%1 uses %2 colours, more than %3").arg(p.name).arg(seen.size()).arg(p.colourLimit));
    } else {
      // Indexed output with the colours in palette order, so the file itself says it keeps the limit.
      QList<QRgb> table;
      for (QRgb c : palette_.order)
        if (seen.contains(c | 0xff000000u)) table.append(c | 0xff000000u);
      // Colours used but not in the palette, such as a #rrggbb background, follow the palette
      // colours, which keep their palette order.
      for (QRgb c : seen)
        if (!table.contains(c)) table.append(c);
      // Every pixel's colour is in the table, and threshold dithering gives each pixel its nearest
      // table entry without mixing, so the conversion keeps each colour exactly.
      out = out.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
    }
  }
  // The mask below is written even when this write fails.
  write(out, p.name, p.where);

  if (!p.maskName.isEmpty()) {
    // For a transparent picture bg is not consulted; figure pixels are those with any alpha.
    const QRgb bg = p.background ? (*p.background | 0xff000000u) : 0u;
    QImage mask(p.image.size(), QImage::Format_RGB32);
    for (int y = 0; y < p.image.height(); ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(p.image.constScanLine(y));
      QRgb* dst = reinterpret_cast<QRgb*>(mask.scanLine(y));
      for (int x = 0; x < p.image.width(); ++x) {
        // Opaque pictures compare colour with alpha ignored. readCell refuses grid characters of
        // the background colour once a mask is named.
        const bool figure = opaque ? (src[x] | 0xff000000u) != bg : qAlpha(src[x]) != 0;
        dst[x] = figure ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      }
    }
    // The mask is indexed, with black at entry 0 and white at entry 1.
    write(mask.convertToFormat(QImage::Format_Indexed8, {qRgb(0, 0, 0), qRgb(255, 255, 255)}), p.maskName,
          p.where);
  }
}

// Reads a cell header and the grid rows after it, leaving *index on the first line after the grid.
// Faults found along the way set bad, while the grid is still consumed so its rows are not read as
// directives.
void Builder::readCell(const QStringList& words, const QStringList& lines, int* index, const QString& path) {
  const QString where = at(path, *index + 1);
  Picture& p = *current_;
  bool okC = false, okR = false;
  // words.value returns an empty string past the end, so a short header fails toInt instead of
  // reading out of range.
  const int col = words.value(1).toInt(&okC), row = words.value(2).toInt(&okR);
  if (!okC || !okR || words.size() < 4) {
    fault(where, QStringLiteral("expected: cell COL ROW NAME [from C R] [mirror] [flip]"));
    ++*index;
    return;
  }
  // A cell outside the sheet, or one drawn twice, is reported, but its words and grid are still
  // checked.
  bool bad = col < 0 || row < 0 || col >= p.cols || row >= p.rows;
  if (bad) fault(where, QStringLiteral("cell %1 %2 lies outside %3").arg(col).arg(row).arg(p.name));
  if (!bad && p.defined.contains(row * p.cols + col)) {
    fault(where, QStringLiteral("cell %1 %2 is drawn twice").arg(col).arg(row));
    bad = true;
  }
  std::optional<QPoint> from;
  bool mirror = false, flip = false;
  QList<QPair<QRgb, QRgb>> swaps;
  for (int i = 4; i < words.size(); ++i) {
    // X=Y swaps are recognised by shape (three characters with '=' in the middle) before the
    // keywords are tested.
    if (words[i].size() == 3 && words[i][1] == u'=') {
      const QChar x = words[i][0], y = words[i][2];
      if (!palette_.colours.contains(x) || !palette_.colours.contains(y)) {
        fault(where, QStringLiteral("'%1' swaps colours that are not in the palette").arg(words[i]));
        bad = true;
      } else {
        swaps.append({palette_.colours.value(x) | 0xff000000u, palette_.colours.value(y) | 0xff000000u});
      }
    } else if (words[i] == u"mirror") {
      mirror = true;
    } else if (words[i] == u"flip") {
      flip = true;
    } else if (words[i] == u"from" && i + 2 < words.size()) {
      bool a = false, b = false;
      const QPoint f(words[i + 1].toInt(&a), words[i + 2].toInt(&b));
      // The source must be a cell already finished in this picture; a later cell has no pixels
      // yet.
      if (!a || !b || !p.defined.contains(f.y() * p.cols + f.x()) || f.x() >= p.cols) {
        fault(where, QStringLiteral("`from` must name a cell drawn before"));
        bad = true;
      }
      // Kept even when rejected; bad prevents it from being used.
      from = f;
      i += 2;
    } else {
      fault(where, QStringLiteral("unknown word '%1'").arg(words[i]));
      bad = true;
    }
  }

  // The grid: rows up to the next blank line, comment or directive.
  ++*index;
  QStringList grid;
  const int firstRow = *index;
  while (*index < lines.size()) {
    QString l = lines[*index];
    while (l.endsWith(u' ') || l.endsWith(u'\t') || l.endsWith(u'\r')) l.chop(1);
    // Only these prefixes end a grid, compared after trailing spaces, tabs and carriage returns
    // are removed; leading spaces stay part of the row.
    if (l.isEmpty() || l.startsWith(u'#') || l.startsWith(QStringLiteral("cell ")) ||
        l.startsWith(QStringLiteral("sheet ")) || l.startsWith(QStringLiteral("image ")))
      break;
    grid.append(l);
    ++*index;
  }
  if (grid.isEmpty()) {
    fault(where, QStringLiteral("the cell has no rows"));
    return;
  }
  const int w = int(grid[0].size());
  // Each character becomes a scale x scale block. A 16-character row in a 32 x 32 cell gives scale
  // 2 and needs 16 rows; a 48 x 32 image with 24-character rows also gives scale 2 and 16 rows.
  const int scale = w > 0 ? p.cellW / w : 0;
  // The width must divide exactly, and the height must divide by the same factor. 12 characters in
  // a 32 px cell fail because 12 x 2 is 24.
  if (scale < 1 || scale * w != p.cellW || p.cellH % scale != 0) {
    fault(at(path, firstRow + 1), QStringLiteral("rows of %1 characters do not divide a cell of %2 x %3 px")
                                      .arg(w).arg(p.cellW).arg(p.cellH));
    return;
  }
  if (grid.size() != p.cellH / scale) {
    fault(at(path, firstRow + 1),
          QStringLiteral("%1 rows of %2 characters expected, found %3").arg(p.cellH / scale).arg(w).arg(grid.size()));
    return;
  }
  for (int r = 0; r < grid.size(); ++r)
    if (grid[r].size() != w) {
      fault(at(path, firstRow + r + 1), QStringLiteral("row of %1 characters, the first row has %2").arg(grid[r].size()).arg(w));
      bad = true;
    }
  // All header and grid-shape faults are reported by now, and nothing is drawn for a faulty cell.
  if (bad) return;

  const QRect cellRect(col * p.cellW, row * p.cellH, p.cellW, p.cellH);
  // The cell is built apart, in under, and copied into the picture only at the end, so a palette
  // fault in the grid leaves the picture untouched.
  QImage under(p.cellW, p.cellH, QImage::Format_ARGB32);
  under.fill(p.background ? *p.background : qRgba(0, 0, 0, 0));
  if (from) {
    // Copies the source cell as it stands in the picture now, after its own drawing.
    under = p.image.copy(QRect(from->x() * p.cellW, from->y() * p.cellH, p.cellW, p.cellH));
    if (mirror || flip) under = under.mirrored(mirror, flip);
    // Each pixel is compared with the swaps once, against its value before swapping, and the first
    // match wins. So g=y y=g exchanges the two colours instead of turning both into y.
    for (int y = 0; y < under.height(); ++y)
      for (int x = 0; x < under.width(); ++x) {
        const QRgb px = under.pixel(x, y);
        for (const auto& s : swaps)
          if (px == s.first) {
            under.setPixel(x, y, s.second);
            break;
          }
      }
  } else if (!swaps.isEmpty()) {
    // Swaps without a `from` cell have nothing to recolour, so the cell is refused.
    fault(where, QStringLiteral("colour swaps need a `from` cell"));
    return;
  }
  for (int r = 0; r < grid.size(); ++r) {
    for (int c = 0; c < w; ++c) {
      const QChar ch = grid[r][c];
      QRgb colour;
      if (ch == u'.') {
        continue;
      } else if (palette_.colours.contains(ch)) {
        colour = palette_.colours.value(ch);
      } else {
        fault(at(path, firstRow + r + 1), QStringLiteral("'%1' is not in the palette").arg(ch));
        return;
      }
      // With a mask on an opaque background, such a pixel would come out white in the mask, so it
      // is refused.
      if (p.background && !p.maskName.isEmpty() && (colour | 0xff000000u) == (*p.background | 0xff000000u)) {
        fault(at(path, firstRow + r + 1),
              QStringLiteral("'%1' is the background colour and would vanish from the figure").arg(ch));
        return;
      }
      // Fills the block of this character; '.' was skipped above, leaving under as it was.
      for (int y = 0; y < scale; ++y)
        for (int x = 0; x < scale; ++x) under.setPixel(c * scale + x, r * scale + y, colour | 0xff000000u);
    }
  }
  // The whole cell is overwritten, so '.' pixels show the `from` cell or the background fill.
  for (int y = 0; y < p.cellH; ++y)
    for (int x = 0; x < p.cellW; ++x) p.image.setPixel(cellRect.x() + x, cellRect.y() + y, under.pixel(x, y));
  // Marked only after a successful draw, so later `from` words can name it.
  p.defined.insert(row * p.cols + col);
}

// Reads one .pic file line by line. Cell lines hand the position to readCell, which moves it past
// the grid; every other line advances it by one.
void Builder::readPictureFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    fault(path, QStringLiteral("cannot read"));
    return;
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  int i = 0;
  while (i < lines.size()) {
    const QString line = lines[i].trimmed();
    const QString where = at(path, i + 1);
    if (line.isEmpty() || line.startsWith(u'#')) {
      ++i;
      continue;
    }
    const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
    const QString& word = w[0];
    if (word == u"sheet" || word == u"image") {
      Picture p;
      p.where = where;
      p.name = w.value(1);
      bool a = false, b = false, c = true;
      if (word == u"sheet") {
        p.cols = w.value(2).toInt(&a);
        p.rows = w.value(3).toInt(&b);
        // A sheet's cells are square; an image leaves c true since it has no CELL value.
        p.cellW = p.cellH = w.value(4).toInt(&c);
      } else {
        p.cellW = w.value(2).toInt(&a);
        p.cellH = w.value(3).toInt(&b);
      }
      // Each side of the whole picture is capped at 4096 px.
      if (!a || !b || !c || p.cols < 1 || p.rows < 1 || p.cellW < 1 || p.cellH < 1 || p.cols * p.cellW > 4096 ||
          p.rows * p.cellH > 4096 || p.name.isEmpty()) {
        fault(where, QStringLiteral("expected: sheet NAME COLS ROWS CELL, or image NAME WIDTH HEIGHT"));
        // current_ is cleared, so the lines up to the next header are reported as outside a
        // picture instead of landing in another one.
        current_.reset();
      } else {
        begin(std::move(p));
      }
      ++i;
      continue;
    }
    if (!current_) {
      fault(where, QStringLiteral("'%1' outside a sheet or image").arg(word));
      ++i;
      // Skip the rest of a cell so its rows are not read as directives.
      while (i < lines.size() && !lines[i].trimmed().isEmpty()) ++i;
      continue;
    }
    if (word == u"cell") {
      readCell(w, lines, &i, path);
      continue;
    }
    // background must come before any cell, because setting it refills the whole image and would
    // erase drawn cells.
    if (word == u"background") {
      bool ok = false;
      const auto c = parseColour(w.value(1), &ok);
      if (!ok) fault(where, QStringLiteral("expected: background #rrggbb, a palette character or none"));
      else if (!current_->defined.isEmpty()) fault(where, QStringLiteral("background must come before the cells"));
      else {
        current_->background = c;
        current_->image.fill(c ? *c : qRgba(0, 0, 0, 0));
      }
    } else if (word == u"colours") {
      bool ok = false;
      current_->colourLimit = w.value(1).toInt(&ok);
      current_->colourLimitWhere = where;
      if (!ok || current_->colourLimit < 2 || current_->colourLimit > 256)
        fault(where, QStringLiteral("expected: colours N, 2..256"));
    } else if (word == u"mask") {
      current_->maskName = w.value(1);
      // The mask needs a name of its own; a name already written is reported.
      if (current_->maskName.isEmpty() || current_->maskName == current_->name)
        fault(where, QStringLiteral("expected: mask NAME.png, another name than the picture"));
      else if (written_.contains(current_->maskName))
        fault(where, QStringLiteral("%1 is made twice").arg(current_->maskName));
    } else {
      fault(where, QStringLiteral("unknown directive '%1'").arg(word));
    }
    ++i;
  }
  // A picture ends with its file: the last one is written here and never continues into the next
  // .pic file.
  finish();
}

}  // namespace

// Reads the palette, then each .pic file into one Builder, so duplicate output names are caught
// across files; the exit status is 1 if anything was reported.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkpictures SRC_DIR DST_DIR\n");
    return 2;
  }
  const QString src = QString::fromLocal8Bit(argv[1]);
  const QString dst = QString::fromLocal8Bit(argv[2]);
  if (!QDir().mkpath(dst)) {
    std::fprintf(stderr, "%s: cannot create\n", argv[2]);
    return 1;
  }
  Builder b(dst);
  if (!b.readPalette(src + QStringLiteral("/colours.pal"))) return 1;
  // QDir::Name sorts the files, so the order of work and of messages is the same on each run.
  const QStringList files = QDir(src).entryList({QStringLiteral("*.pic")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) std::fprintf(stderr, "%s: no .pic files\n", argv[1]);
  for (const QString& name : files) b.readPictureFile(src + u'/' + name);
  return b.faults() ? 1 : 0;
}
