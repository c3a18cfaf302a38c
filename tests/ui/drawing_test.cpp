// What the Qt view draws: picture boxes pixel for pixel, and nine whole rows of a message.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "events/message.h"
#include "shell/game.h"
#include "shell/messagebox.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"
#include "text/textutil.h"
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

// A fault with a long folder path wraps in the message box: every character shows, no row is
// wider than the text area, and the box fits the main window at scale 1.
TEST(Drawing, TheMessageBoxWrapsALongFault) {
  const QString folder = QStringLiteral("/home/sensei/ドキュメント/算数と数学のゲーム/ＴＡＬＯＲＩＸ 2026 年度版/game");
  const QStringList texts = {
      folder + QStringLiteral("/DATA3/lastmesg.txt:8: 文が 8 個しかありません (9 から 14 個まで)"),
      folder + QStringLiteral("/MON32/MON17.DAT:118: a の行のあとに数の行（制限時間,ダメージ,経験値,ゴールド）がありません"),
      // The row would end just before "ー".
      QStringLiteral("/media/usb01") + folder + QStringLiteral("/MON32/MON4.DAT:6: a の行のあとに数の行（制限時間,ダメージ,経験値,ゴールド）がありません"),
      QStringLiteral("記録できませんでした。\n") + folder + QStringLiteral("/DATA3/SAVE1.DAT: ディスクがいっぱいです"),
      QStringLiteral("サウンドは使用できません"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    MessageBoxModel box(QStringLiteral("ＴＡＬＯＲＩＸ"), text, nullptr);
    const QStringList rows = box.ctrl(QStringLiteral("mado")).rows;
    QString joined = rows.join(QString());
    QString wanted = text;
    EXPECT_EQ(joined.remove(u' '), wanted.remove(u'\n').remove(u' '));
    // Closing punctuation and the long vowel mark stay with the character before them.
    for (const QString& row : rows) EXPECT_FALSE(MayNotBeginRow(row.front())) << row.toStdString();
    EXPECT_LE(box.width, 9660 - 240);
    EXPECT_LE(box.height, 7275 - 600);
    for (int scale : {1, 2}) {
      SCOPED_TRACE(scale);
      MessageBoxModel shown(QStringLiteral("ＴＡＬＯＲＩＸ"), text, nullptr);
      ModelDialog d(shown, nullptr, scale);
      QWidget* area = d.view().widget(QStringLiteral("mado"));
      ASSERT_NE(area, nullptr);
      const QFontMetrics fm(area->font());
      for (const QString& row : rows) EXPECT_LE(fm.horizontalAdvance(row), area->width() - 2) << row.toStdString();
      // Nothing is drawn into the last columns of the area, where a cut row would end.
      const QImage img = area->grab().toImage();
      int edgeInk = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() - 2 * scale; x < img.width(); ++x) edgeInk += qGray(img.pixel(x, y)) < 128;
      EXPECT_EQ(edgeInk, 0);
      // One band of ink for each row.
      const std::vector<bool> ink = inkRows(img);
      int bands = 0;
      for (size_t y = 0; y < ink.size(); ++y) bands += ink[y] && (y == 0 || !ink[y - 1]);
      EXPECT_EQ(bands, rows.size());
    }
  }
}
