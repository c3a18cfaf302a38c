#pragma once
#include <QChar>
#include <QString>
#include <cstdint>

#include "shell/table.h"

struct Game;
struct Canvas;

// Mathematics in the battle window is built from one-character glyph codes, fed to the engine
// one at a time and drawn from 8 x 16 glyph cells onto one of three canvases:
//   target 1: pracg1 (369 x 49), upper part of the problem
//   target 2: pracg2 (369 x 81), lower part of the problem
//   target 3 (and any other number): kaitouw (281 x 89), the answer being typed
namespace glyph {
constexpr QChar kBackspace = QChar(8);
constexpr QChar kLineEnd = QChar(13);
constexpr int kRadical = 19;
constexpr int kBracketTop = 17;
constexpr int kBracketBottom = 18;
constexpr int kCursor = 34;
constexpr int kBlank = 35;
constexpr int kCellW = 8;
constexpr int kCellH = 16;
constexpr int kMaxColumn = 27;   // columns 0..26 take glyphs; the cursor may stand in 27
constexpr int kFractionSlots = 6;  // fractions 0..5 of one entry
constexpr int kRootSlots = 5;      // roots 1..5 of one entry
}  // namespace glyph

// The glyph a code draws, or -1 for structure codes (r j k [), backspace, line end and
// characters outside the alphabet.
int GlyphOfCode(QChar code);
// True for every code the engine acts on: the glyph codes, r j k [, backspace and line end.
bool IsGlyphCode(QChar code);

// The engine's layout state, one instance shared by the three targets. Fraction slots are
// 0..5, root slots 1..5 (slot 0 unused).
struct TypesetState {
  int32_t column = 0;        // cell column of the insertion point on the current line
  int32_t fractionStep = 0;  // 0 outside; 1 denominator; 2 numerator
  int32_t rootOpen = 0;      // 1 while a root is open
  int32_t fractionSlot = 0;  // fractions closed since the last line end
  int32_t rootSlot = 0;      // roots opened since the last line end, less those removed
  int32_t partOffset = 0;    // +10 in a denominator, -9 in a numerator
  int32_t lineOffset = 0;    // 0 first line, 36 second line
  int32_t savedColumn = 0;   // first line's column when the system bracket was typed
  QString codeText;          // codes accepted since the last line end
  bool centredCursor = false;  // the cursor walks back through a centred numerator
  int32_t redrawColumn = 0;
  int32_t redrawRootOpen = 0;
  int32_t redrawRootStart = 0;
  QChar redrawLastCode;  // null: none

  Table<int32_t, 5> fractionStartCol;
  Table<int32_t, 5> denominatorEndCol;
  Table<int32_t, 5> numeratorEndCol;
  Table<int32_t, 5> fractionEndCol;
  Table<int32_t, 5> denominatorCodeStart;  // position in codeText, from 1
  Table<int32_t, 5> denominatorCodeCount;
  Table<int32_t, 5> numeratorCodeCount;
  Table<QString, 5> denominatorCodes;
  Table<QString, 5> numeratorCodes;
  Table<int32_t, 5> partDrawX;   // x where the re-centred shorter part begins
  Table<int32_t, 5> centredLeft;  // counter of the centred-cursor walk
  Table<int32_t, 5> rootStartCol;
};

// Handles one code on a target and returns codeText afterwards. A null QChar stands for the
// empty string: it only redraws the cursor. The line-end code resets the layout and returns
// the finished codeText (Chr(13) alone when nothing was typed).
QString TypesetCode(Game& g, QChar code, int target);
// The same with the code as a string of at most one character.
QString TypesetCode(Game& g, const QString& code, int target);

// Draws one code of a stored fraction part at a new place (x0, y0).
void RedrawCode(Game& g, QChar code, int x0, int y0, int target);

// Copies the 8 x 16 cell of `glyph` from the glyph sheet to (x, y) of the target canvas, onto
// the screen image and then into the backing image.
void DrawGlyph(Game& g, int glyph, int x, int y, int target);

// The canvas a target draws on, created black at its size on first use.
Canvas& TypesetCanvas(Game& g, int target);
// Name of the battle-window control a target draws on ("pracg1", "pracg2", "kaitouw").
QString TypesetControlName(int target);
// Fills a target canvas black (screen and backing); the layout state is left alone.
void ClearTypesetCanvas(Game& g, int target);

// Shows problem battleProblem of bank slot battleGroup: the monster's portrait in mp, each part
// typeset on pracg1/pracg2 or, without a typeset line, as the plain text of pract1/pract2.
void ShowProblem(Game& g);
