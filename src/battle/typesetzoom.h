#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

struct Game;

// The battle window shows the typeset problem and the answer larger than the engine draws them:
// the engine's picture is scaled by a whole number and moved so that what it holds sits in the
// box. Nothing is laid out again and nothing is smoothed: every pixel of the box is a pixel of
// the engine's picture (or the black around it), so a minus keeps its gap to a fraction bar at
// every zoom.

// Box pixel (X, Y) shows engine pixel ((X - offset.x) / zoom, (Y - offset.y) / zoom).
struct TypesetView {
  int zoom = 1;
  QPoint offset;
};

// The part of an engine picture that must be shown: the rows its lines may use (1..35 for one
// line, whatever is typed on it; 1..71 once a second line is used), from the first cell (or the
// bracket in the margin) to the last ink, and all ink. A picture without ink gives one cell.
QRect TypesetExtent(const QImage& picture);

// The largest zoom (at least 1) at which `extent` fits `box`, leaving `margin` pixels free on the
// left and on the right.
int FitZoom(QSize extent, QSize box, int margin);

// The extent at `zoom`, `margin` pixels from the box's left edge, centred from top to bottom.
TypesetView PlaceTypeset(const QRect& extent, int zoom, QSize box, int margin);

// The box as it shows the engine's picture through `view`.
QImage ZoomedTypeset(const QImage& picture, const TypesetView& view, QSize box);

// Pixels left free on each side of a box at window scale `scale`.
int TypesetMargin(int scale);

// One zoom for the problem, the smallest that its typeset parts (targets 1 and 2) fit at window
// scale `scale`; 0 when neither part is typeset.
int ProblemZoom(const Game& g, int scale);

// How a target's canvas (1 and 2 the problem, 3 the answer) shows in its box at window scale
// `scale`. The problem's parts share ProblemZoom. The answer takes the largest zoom its box
// allows, but its glyphs never grow larger than a problem line's would, so that problem and
// answer read alike and the answer does not shrink while it is still short.
TypesetView BattleTypesetView(const Game& g, int target, int scale);
// The picture of that box.
QImage BattleTypesetPicture(const Game& g, int target, int scale);
// The box of a target in pixels at window scale `scale`.
QSize TypesetBox(int target, int scale);
