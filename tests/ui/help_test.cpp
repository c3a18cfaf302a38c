#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QDir>
#include <QTextBlock>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <memory>

#include "media/helpfile.h"
#include "ui/helpviewer.h"

namespace {

// A help page long enough that each topic lies well below the top and above the end.
QString writeHelp(const QTemporaryDir& dir) {
  QString html = QStringLiteral("<html><head><meta charset='utf-8'></head><body><a name='contents'></a><h1>目次</h1>");
  auto filler = [&] {
    for (int i = 0; i < 80; ++i) html += QStringLiteral("<p>行 %1</p>").arg(i);
  };
  filler();
  html += QStringLiteral("<a name='ctx1002'></a><h2>世界地図</h2>");
  filler();
  html += QStringLiteral("<a name='ctx2000'></a><h2>公式の書</h2>");
  filler();
  html += QStringLiteral("</body></html>");
  const QString path = dir.filePath(QStringLiteral("TALORIXHELP.HLP"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(html.toUtf8());
  return path;
}

// Where the heading that follows an anchor starts, in the browser's scroll coordinates.
int anchorTop(QTextBrowser* b, const QString& heading) {
  QTextCursor c = b->document()->find(heading);
  return qRound(b->document()->documentLayout()->blockBoundingRect(c.block()).top());
}

struct HelpFixture : ::testing::Test {
  QTemporaryDir dir;
  QString file = writeHelp(dir);
  std::unique_ptr<QtHelpViewer> viewer = std::make_unique<QtHelpViewer>(file);
  QWidget* win() { return viewer->window(); }
  QTextBrowser* browser() { return viewer->browser(); }
  int scroll() { return browser()->verticalScrollBar()->value(); }
};

TEST_F(HelpFixture, OpensAtTheContentsInAWindowOfItsOwn) {
  EXPECT_EQ(win(), nullptr);  // nothing is shown before the player asks
  viewer->contents();
  ASSERT_NE(win(), nullptr);
  EXPECT_TRUE(win()->isVisible());
  EXPECT_TRUE(win()->isWindow());
  EXPECT_FALSE(win()->isModal());
  EXPECT_EQ(win()->objectName(), QStringLiteral("help"));
  EXPECT_EQ(win()->windowTitle(), QStringLiteral("ＴＡＬＯＲＩＸ ヘルプ"));
  EXPECT_EQ(browser()->source().fragment(), helpfile::contentsAnchor());
  EXPECT_EQ(browser()->source().toLocalFile(), file);
  EXPECT_EQ(scroll(), 0);
}

TEST_F(HelpFixture, ContextNumbersOpenTheirPagesAndUnknownOnesTheContents) {
  struct Case {
    int id;
    const char* anchor;
    const char* heading;
  };
  const Case cases[] = {{1002, "ctx1002", "世界地図"}, {2000, "ctx2000", "公式の書"}, {4711, "contents", nullptr},
                        {1002, "ctx1002", "世界地図"}, {0, "contents", nullptr},       {-1, "contents", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    viewer->context(c.id);
    ASSERT_TRUE(win()->isVisible());
    EXPECT_EQ(browser()->source().fragment(), QString::fromUtf8(c.anchor));
    if (c.heading) {
      const int top = anchorTop(browser(), QString::fromUtf8(c.heading));
      EXPECT_GT(scroll(), 0);
      EXPECT_NEAR(scroll(), top, 40);
    } else {
      EXPECT_EQ(scroll(), 0);
    }
  }
}

TEST_F(HelpFixture, AskedAgainItScrollsBackToThePageAfterThePlayerMovedAway) {
  viewer->context(helpfile::kWorldMapContext);
  const int atMap = scroll();
  browser()->verticalScrollBar()->setValue(browser()->verticalScrollBar()->maximum());
  viewer->context(helpfile::kWorldMapContext);
  EXPECT_EQ(scroll(), atMap);
}

TEST_F(HelpFixture, StaysOpenUntilQuitAndReopensAfterThePlayerClosedIt) {
  viewer->contents();
  win()->close();  // the player's close box only hides it
  EXPECT_FALSE(win()->isVisible());
  viewer->context(helpfile::kFormulaBookContext);
  EXPECT_TRUE(win()->isVisible());
  EXPECT_EQ(browser()->source().fragment(), QStringLiteral("ctx2000"));
  viewer->quit();
  EXPECT_FALSE(win()->isVisible());
  viewer->quit();  // twice does no harm
}

TEST(Help, QuitBeforeAnythingWasOpenedDoesNothing) {
  QtHelpViewer viewer(QStringLiteral("/nowhere/TALORIXHELP.HLP"));
  viewer.quit();
  EXPECT_EQ(viewer.window(), nullptr);
}

TEST(Help, AMissingHelpFileIsSaidInTheViewer) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("TALORIXHELP.HLP"));
  QtHelpViewer viewer(missing);
  viewer.context(helpfile::kWorldMapContext);
  ASSERT_NE(viewer.window(), nullptr);
  EXPECT_TRUE(viewer.window()->isVisible());
  const QString text = viewer.browser()->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("ヘルプファイルが見つかりません"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(missing));
  EXPECT_FALSE(viewer.window()->findChild<QPushButton*>(QStringLiteral("mapButton"))->isEnabled());
  // Once the file is there, the next call shows it.
  writeHelp(dir);
  viewer.context(helpfile::kWorldMapContext);
  EXPECT_EQ(viewer.browser()->source().fragment(), QStringLiteral("ctx1002"));
  EXPECT_TRUE(viewer.window()->findChild<QPushButton*>(QStringLiteral("mapButton"))->isEnabled());
}

TEST(Help, AFolderOrAnEmptyFileInPlaceOfTheHelpFileIsSaidToo) {
  QTemporaryDir dir;
  QtHelpViewer asFolder(dir.path());
  asFolder.contents();
  EXPECT_TRUE(asFolder.browser()->toPlainText().contains(QStringLiteral("見つかりません")));
  const QString empty = dir.filePath(QStringLiteral("EMPTY.HLP"));
  QFile(empty).open(QIODevice::WriteOnly);
  QtHelpViewer emptyFile(empty);
  emptyFile.context(helpfile::kFormulaBookContext);
  EXPECT_TRUE(emptyFile.browser()->toPlainText().contains(QStringLiteral("空です")));
}

TEST(Help, OpensBesideTheGameWindowNotOverIt) {
  QTemporaryDir dir;
  QWidget game;
  game.setGeometry(0, 0, 150, 200);  // the offscreen screen is 800 pixels wide
  game.show();
  QtHelpViewer viewer(writeHelp(dir), &game);
  viewer.contents();
  EXPECT_FALSE(viewer.window()->frameGeometry().intersects(game.frameGeometry()));
  // A place the player chose is kept when the help is asked for again.
  viewer.window()->move(viewer.window()->x() + 5, viewer.window()->y() + 7);
  const QPoint chosen = viewer.window()->pos();
  viewer.window()->close();
  viewer.context(helpfile::kWorldMapContext);
  EXPECT_EQ(viewer.window()->pos(), chosen);
}

// A screen with too little room beside the game for the usual width: narrower, still beside
// it. Only a screen without even that puts the help over the game, at the screen's edge.
TEST(Help, NarrowerBesideTheGameWhenTheScreenIsTight) {
  QTemporaryDir dir;
  const QString file = writeHelp(dir);
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget game;
  game.setGeometry(avail.left() + 20, avail.top(), avail.width() / 2, 300);
  game.show();
  QtHelpViewer beside(file, &game);
  beside.contents();
  const QRect help = beside.window()->frameGeometry();
  EXPECT_FALSE(help.intersects(game.frameGeometry()));
  EXPECT_GE(beside.window()->width(), QtHelpViewer::kLeastWidth);
  EXPECT_LE(help.right(), avail.right());

  QWidget wide;
  wide.setGeometry(avail.left() + 100, avail.top(), avail.width() - 200, 300);
  wide.show();
  QtHelpViewer over(file, &wide);
  over.contents();
  const QRect atEdge = over.window()->frameGeometry();
  EXPECT_EQ(over.window()->width(), std::max(QtHelpViewer::kLeastWidth, over.window()->minimumWidth()));
  EXPECT_LE(atEdge.right(), avail.right());
  EXPECT_GE(atEdge.left(), avail.left());
}

// The page's sizes become pixels times the scale: its text is as large as the game's labels (12
// points, 16 pixels at scale 1) on any screen; words in the text are left alone.
TEST(Help, TextAsLargeAsTheGameLabelsAtEveryScale) {
  EXPECT_EQ(ScaledHelpSizes(QStringLiteral("<style>p { font-size: 12pt; margin: 4px; }</style><p style=\"font-size: 10pt\">12pt</p>"), 2),
            QStringLiteral("<style>p { font-size: 32px; margin: 8px; }</style><p style=\"font-size: 27px\">12pt</p>"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TALORIXHELP.HLP"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html><head><meta charset='utf-8'><style>body { font-size: 12pt; }</style></head>"
          "<body><a name='contents'></a><p>本文の字</p></body></html>");
  f.close();
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    QtHelpViewer viewer(path, nullptr, scale);
    viewer.contents();
    const QTextCursor c = viewer.browser()->document()->find(QStringLiteral("本文の字"));
    ASSERT_FALSE(c.isNull());
    EXPECT_GE(QFontInfo(c.charFormat().font()).pixelSize(), 16 * scale);
  }
}

TEST(Help, PicturesOfThePageAreLoaded) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("help"));
  QImage pic(40, 20, QImage::Format_RGB32);
  pic.fill(Qt::red);
  pic.save(dir.filePath(QStringLiteral("help/p.png")));
  QFile f(dir.filePath(QStringLiteral("TALORIXHELP.HLP")));
  f.open(QIODevice::WriteOnly);
  f.write("<html><body><a name='contents'></a><p><img src='help/p.png'></p></body></html>");
  f.close();
  QtHelpViewer viewer(f.fileName());
  viewer.contents();
  const QVariant img = viewer.browser()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("help/p.png")));
  ASSERT_TRUE(img.isValid());
  EXPECT_EQ(img.value<QImage>().size(), QSize(40, 20));
}

TEST(Help, LinksGoToTheirPagesAndAPictureLinkOpensThePictureBeside) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("help"));
  QImage big(900, 500, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  big.save(dir.filePath(QStringLiteral("help/map_large.png")));
  const QString file = writeHelp(dir);
  QtHelpViewer viewer(file);
  viewer.contents();
  emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("#ctx2000")));
  EXPECT_EQ(viewer.browser()->source().fragment(), QStringLiteral("ctx2000"));
  EXPECT_GT(viewer.browser()->verticalScrollBar()->value(), 0);
  emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));  // nothing outside the help
  EXPECT_EQ(viewer.browser()->source().fragment(), QStringLiteral("ctx2000"));
  EXPECT_EQ(viewer.pictureWindow(), nullptr);
  emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("help/map_large.png")));
  ASSERT_NE(viewer.pictureWindow(), nullptr);
  EXPECT_TRUE(viewer.pictureWindow()->isVisible());
  EXPECT_EQ(viewer.pictureWindow()->findChild<QLabel*>(QStringLiteral("picture"))->pixmap().size(), QSize(900, 500));
  viewer.quit();
  EXPECT_FALSE(viewer.pictureWindow()->isVisible());
  EXPECT_FALSE(viewer.window()->isVisible());
}

}  // namespace
