#pragma once
#include <QImage>
#include <QString>

namespace glyphsheet {

constexpr int kGlyphs = 37;
constexpr int kCellW = 8;
constexpr int kCellH = 16;
constexpr int kSheetW = 303;
constexpr int kSheetH = 19;

// Reads glyphs.art, checks every glyph against the pixel conventions the typesetting relies on
// and returns the 303 x 19 sheet, glyph g at (8g, 0). Throws ArtError.
QImage build(const QString& path);

// A test picture: a fraction, a root over a number, a power, a relation and the two-line
// bracket, laid out with the engine's pixel positions and enlarged by `scale`.
QImage sample(const QImage& sheet, int scale);

}  // namespace glyphsheet
