// What the Qt view draws: picture boxes pixel for pixel, and nine whole rows of a message.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "events/message.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"
#include "ui/modelview.h"
#include "world/render.h"

namespace {

// The rows of `img` (between x0 and x1) that hold ink darker than mid grey.
std::vector<bool> inkRows(const QImage& img) {
  std::vector<bool> ink(img.height(), false);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width() && !ink[y]; ++x) ink[y] = qGray(img.pixel(x, y)) < 128;
  return ink;
}

}  // namespace

// The map view shows --render-map's picture 1:1 times the scale; the spare column and row
// (the view is 641 x 385 at the design size) show the background, nothing is stretched.
TEST(Drawing, MapViewShowsTheRenderedMapPixelForPixel) {
  GameFolder folder;
  QTemporaryDir out;
  Game g;
  SeededRandom random(1);
  g.random = &random;
  SetDirectories(g, folder.path());
  LoadStaticData(g);
  LoadSheets(g);
  const QString png = out.path() + QStringLiteral("/map.png");
  ASSERT_EQ(RenderMapPng(g, QStringLiteral("301"), png), 0);
  const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(rendered.size(), QSize(640, 384));
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    Game h;
    h.random = &random;
    SetDirectories(h, folder.path());
    MainWindowModel main(h);
    h.map.screen = rendered;
    main.ctrl(QStringLiteral("mapw")).visible = true;
    QWidget window;
    ModelView view(main, &window, scale);
    QWidget* mapw = view.widget(QStringLiteral("mapw"));
    ASSERT_NE(mapw, nullptr);
    ASSERT_EQ(mapw->size(), QSize(641, 385) * scale);
    const QImage shown = mapw->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb want = x < 640 * scale && y < 384 * scale ? rendered.pixel(x / scale, y / scale) : vbColor(0x800000).rgb();
        if (shown.pixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Nine rows of fourteen full-width characters fit the message window's text area whole.
TEST(Drawing, NineWholeRowsInTheMessageWindow) {
  Game g;
  ScriptedDialogs dialogs;
  g.dialogs = &dialogs;
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    MessageWindow w(g);
    Control& mado = w.ctrl(QStringLiteral("mado"));
    for (int i = 0; i < 9; ++i) mado.rows << QStringLiteral("漢字のある行です。あいうえお");
    ModelDialog d(w, nullptr, scale);
    QWidget* area = d.view().widget(QStringLiteral("mado"));
    const QImage img = area->grab().toImage();
    ASSERT_EQ(img.height(), 145 * scale);
    const std::vector<bool> ink = inkRows(img);
    const int step = 16 * scale;
    // Row 9 shows the same ink lines as row 1, eight rows further down: nothing of it is cut.
    int firstRowInk = 0, ninthRowInk = 0;
    for (int y = 0; y < step; ++y) {
      firstRowInk += ink[y];
      if (8 * step + y < img.height()) ninthRowInk += ink[8 * step + y] && ink[y];
    }
    EXPECT_GT(firstRowInk, 8 * scale);
    EXPECT_EQ(ninthRowInk, firstRowInk);
    // Nothing below the ninth row's band.
    for (int y = 9 * step; y < img.height(); ++y) EXPECT_FALSE(ink[y]) << y;
  }
}
