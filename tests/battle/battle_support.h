#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <memory>

#include "battle/typeset.h"
#include "shell/game.h"
#include "text/cp932.h"

namespace battletest {

constexpr QRgb kOn = 0xFFFFFFFFu;
constexpr QRgb kOff = 0xFF000000u;

// A glyph cell whose every pixel tells where it stands: corners at (0,1) and (7,15) and one
// identity pixel at (2 + g % 5, 2 + g / 5). As in the real sheet the top row, where root bars
// run, stays free and the cursor (34) keeps its ink in columns 2..6; the blank (35) is empty.
inline void PaintSyntheticGlyph(QImage& im, int g, int x, int y) {
  if (g == glyph::kBlank) return;
  const auto set = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < im.width() && py < im.height()) im.setPixel(px, py, kOn);
  };
  if (g == glyph::kCursor) {
    set(x + 2, y);
    set(x + 6, y + 15);
  } else {
    set(x, y + 1);
    set(x + 7, y + 15);
  }
  set(x + 2 + g % 5, y + 2 + g / 5);
}

// The glyph sheet laid out as the game's: one row of 37 cells, 303 x 19, glyph g in column g.
inline void UseSyntheticGlyphs(Game& g) {
  QImage sheet(303, 19, QImage::Format_RGB32);
  sheet.fill(kOff);
  for (int i = 0; i <= 36; ++i) PaintSyntheticGlyph(sheet, i, 8 * i, 0);
  g.sheets.glyphs = sheet;
  for (int i = 0; i <= 40; ++i) {
    g.st.glyphSheetCol(i) = i;
    g.st.glyphSheetRow(i) = 0;
  }
}

inline std::unique_ptr<Game> NewGameWithGlyphs() {
  auto g = std::make_unique<Game>();
  UseSyntheticGlyphs(*g);
  return g;
}

// The picture a canvas should show, painted from the positions the layout rules give.
class Picture {
 public:
  explicit Picture(int w = 281, int h = 89) : im_(w, h, QImage::Format_RGB32) { im_.fill(kOff); }
  // A glyph cell copied whole (black included) with its top left corner at (x, y).
  Picture& glyph(int g, int x, int y) {
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 8; ++i)
        if (x + i >= 0 && y + j >= 0 && x + i < im_.width() && y + j < im_.height()) im_.setPixel(x + i, y + j, kOff);
    PaintSyntheticGlyph(im_, g, x, y);
    return *this;
  }
  // White pixels x1 .. x2 - 1 on row y.
  Picture& bar(int x1, int x2, int y) {
    for (int x = x1; x < x2; ++x) im_.setPixel(x, y, kOn);
    return *this;
  }
  const QImage& image() const { return im_; }

 private:
  QImage im_;
};

// Compares two pictures pixel by pixel and names the first differences.
inline ::testing::AssertionResult SamePicture(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
  QString diffs;
  int count = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
        if (count < 12)
          diffs += QStringLiteral(" (%1,%2)%3").arg(x).arg(y).arg((actual.pixel(x, y) & 0xFFFFFF) ? "+" : "-");
        ++count;
      }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " pixels differ (+ extra, - missing):" << diffs.toStdString();
}

// Feeds codes one by one to a target; returns the last result.
inline QString Type(Game& g, const QString& codes, int target = 3) {
  QString last;
  for (QChar c : codes) last = TypesetCode(g, c, target);
  return last;
}

// Writes a data file as the game folder holds it: code page 932, CR LF.
inline void WriteGameFile(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(cp932::encode(t));
}

}  // namespace battletest
