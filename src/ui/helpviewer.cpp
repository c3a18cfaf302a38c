/*
 * Shows one HTML help file in a top-level window placed beside the game window. It has a button
 * bar for the contents, two context pages and Back, and a button plus Escape that return to the
 * game. The window is built lazily by open() or page() and placed once. The help file is loaded
 * once; later calls only move to an anchor or show another local page. Every HTML resource the
 * browser loads passes through ScaledHelpSizes, which reads the viewer's textScale_ through a
 * pointer, so a zoom() takes effect on reload. Links are routed through follow(), which stays
 * inside the help file and opens PNG pictures in a second window.
 */
#include "ui/helpviewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVBoxLayout>
#include <QWidget>

#include "media/helpfile.h"

namespace {

const char* const kCaption = "ＴＡＬＯＲＩＸ ヘルプ";

// The browser of the help window. The pages give their sizes in points and pixels for scale 1;
// they are shown in pixels times the window's text scale, so that the text is as large as the
// game's own (12 points is a label's 16 pixels at scale 1) whatever the screen's resolution.
class HelpBrowser : public QTextBrowser {
 public:
  // textScale points into the viewer, so every load reads the current zoom; the viewer deletes the
  // window, and with it this browser, in its destructor.
  HelpBrowser(QWidget* parent, double* textScale) : QTextBrowser(parent), textScale_(textScale) {}

  QVariant loadResource(int type, const QUrl& name) override {
    QVariant v = QTextBrowser::loadResource(type, name);
    // Only HTML is rescaled; images and failed loads pass through unchanged.
    if (type != QTextDocument::HtmlResource || !v.isValid()) return v;
    // The base loader may hand back either a QString or raw bytes; bytes are read as UTF-8.
    const QString html = v.typeId() == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
    return ScaledHelpSizes(html, *textScale_);
  }

 private:
  const double* textScale_;
};

}  // namespace

// Copies the page piece by piece and rewrites sizes only inside style blocks and style attributes.
// For example, "12pt" at scale 2 becomes 12 × 96/72 × 2 = 32, giving "32px". A width="26"
// attribute or "5px" in body text is left alone.
QString ScaledHelpSizes(const QString& html, double scale) {
  // Sizes inside <style> and style="...": "11.5pt" and "26px" become pixels times the scale.
  static const QRegularExpression styled(QStringLiteral("(<style[^>]*>.*?</style>|style\\s*=\\s*\"[^\"]*\"|style\\s*=\\s*'[^']*')"),
                                         QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
  // A number with optional decimals followed by pt or px; \b means the unit must end the word, so
  // "12ptx" is not touched.
  static const QRegularExpression size(QStringLiteral("(\\d+(?:\\.\\d+)?)(pt|px)\\b"));
  QString out;
  qsizetype at = 0;
  for (auto it = styled.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Text between styled parts is copied verbatim.
    out += QStringView(html).mid(at, m.capturedStart() - at);
    QString part = m.captured();
    QString scaled;
    qsizetype from = 0;
    for (auto s = size.globalMatch(part); s.hasNext();) {
      const QRegularExpressionMatch n = s.next();
      scaled += QStringView(part).mid(from, n.capturedStart() - from);
      const double value = n.captured(1).toDouble() * (n.captured(2) == QLatin1String("pt") ? 96.0 / 72.0 : 1.0) * scale;
      // Rounded, then raised to at least 1, so "0px" and "0.2px" both come out as "1px".
      scaled += QString::number(qMax(1, qRound(value))) + QStringLiteral("px");
      from = n.capturedEnd();
    }
    scaled += QStringView(part).mid(from);
    out += scaled;
    at = m.capturedEnd();
  }
  // The text after the last styled part.
  out += QStringView(html).mid(at);
  return out;
}

// A scale below 1 is raised to 1.
QtHelpViewer::QtHelpViewer(QString helpFile, QWidget* beside, int scale)
    : file_(std::move(helpFile)), beside_(beside), scale_(std::max(1, scale)) {}

// Both are guarded pointers, so a window already destroyed is skipped; neither window has a
// parent, so each must be deleted here.
QtHelpViewer::~QtHelpViewer() {
  delete picture_.data();
  delete window_.data();
}

void QtHelpViewer::contents() { open(helpfile::contentsAnchor()); }

void QtHelpViewer::context(int id) { open(helpfile::contextAnchor(id)); }

// Closing only hides: WA_DeleteOnClose is off, so a later open reuses the same windows.
void QtHelpViewer::quit() {
  if (picture_) picture_->close();
  if (window_) window_->close();
}

void QtHelpViewer::page(const QString& htmlFile) {
  if (!window_) build();
  place();
  load();
  // Back follows the browser's history; the other page buttons are enabled here.
  for (QPushButton* b : pageButtons_) b->setEnabled(b != back_ || browser_->isBackwardAvailable());
  // Clearing the minimised bit lets show() bring back a window the player minimised.
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  // An absolute path, so the comparison with source() matches however the path was given.
  const QUrl url = QUrl::fromLocalFile(QFileInfo(htmlFile).absoluteFilePath());
  // The same file again is read afresh: the record has grown since.
  if (browser_->source() == url) browser_->reload();
  else browser_->setSource(url, QTextDocument::HtmlResource);
  // setSource and reload rebuild the document with the pictures at their sizes for scale 1, so
  // they are scaled again each time.
  scalePictures();
  browser_->verticalScrollBar()->setValue(0);
}

// A page of the program's own draws its pictures for scale 1; the text is already scaled.
void QtHelpViewer::scalePictures() {
  if (scale_ > 1) {
    QTextCursor cursor(browser_->document());
    for (QTextBlock b = browser_->document()->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        QTextImageFormat image = frag.charFormat().toImageFormat();
        // Images whose HTML gives no width report 0 and are left as they are. One of width 200 at
        // scale 2 becomes 400.
        if (!image.isValid() || image.width() <= 0) continue;
        image.setWidth(image.width() * scale_);
        image.setHeight(image.height() * scale_);
        // Selects exactly the image's fragment so that only its format is replaced.
        cursor.setPosition(frag.position());
        cursor.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
      }
    }
  }
}

void QtHelpViewer::build() {
  // No parent: the window stands apart from the game and is freed only by the destructor.
  auto* w = new QWidget(nullptr, Qt::Window);
  w->setObjectName(QStringLiteral("help"));
  w->setWindowTitle(QString::fromUtf8(kCaption));
  // Kept on close so that the guarded pointer stays set and reopening reuses the window.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->setStyleSheet(QStringLiteral(
      "QWidget#help { background: #2b3a67; }"
      "QPushButton { font-family: IPAPGothic; font-size: %1px; padding: %2px %3px; border-radius: %4px;"
      "  background: #f3ecd6; color: #2b3a67; border: 1px solid #c9b98f; }"
      "QPushButton:hover { background: #fff8e4; }"
      "QPushButton:disabled { color: #9a9a9a; }"
      "QTextBrowser { border: none; }")
                       .arg(16 * scale_)
                       .arg(3 * scale_)
                       .arg(6 * scale_)
                       .arg(5 * scale_));

  // The pages above, the way back to the game below: a narrow window beside the game holds them.
  auto* bar = new QHBoxLayout;
  auto* foot = new QHBoxLayout;
  for (QHBoxLayout* l : {bar, foot}) {
    l->setContentsMargins(8 * scale_, 6 * scale_, 8 * scale_, 6 * scale_);
    l->setSpacing(6 * scale_);
  }
  auto button = [&](QHBoxLayout* into, const char* name, const char* text, const QString& tip) {
    auto* b = new QPushButton(QString::fromUtf8(text), w);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // Clicking a button leaves the keyboard focus in the browser.
    b->setFocusPolicy(Qt::NoFocus);
    into->addWidget(b);
    return b;
  };
  QPushButton* toc = button(bar, "contentsButton", "目次", QStringLiteral("目次を開きます"));
  QPushButton* map = button(bar, "mapButton", "世界地図", QStringLiteral("世界地図を開きます"));
  QPushButton* book = button(bar, "bookButton", "公式の書", QStringLiteral("公式の書を開きます"));
  back_ = button(bar, "backButton", "戻る", QStringLiteral("前に見ていたところへ戻ります"));
  bar->addStretch(1);
  foot->addStretch(1);
  QPushButton* game = button(foot, "gameButton", "ゲームに戻る", QStringLiteral("ヘルプを開いたまま、ゲームの画面に戻ります（Esc）"));
  // The game button is left out, so it stays usable when the file is missing.
  pageButtons_ = {toc, map, book, back_};

  browser_ = new HelpBrowser(w, &textScale_);
  browser_->setObjectName(QStringLiteral("browser"));
  browser_->setOpenExternalLinks(false);
  browser_->setOpenLinks(false);  // links are followed by follow(): pages of the help, or its pictures
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(16 * scale_);  // a label's 12 points
  browser_->document()->setDefaultFont(font);
  browser_->document()->setDocumentMargin(14 * scale_);
  QPalette pal = browser_->palette();
  pal.setColor(QPalette::Base, QColor(0xff, 0xfd, 0xf6));
  pal.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
  browser_->setPalette(pal);

  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bar);
  layout->addWidget(browser_, 1);
  layout->addLayout(foot);

  // The buttons go through contents() and context(), so each click runs the full open(), including
  // the anchor check.
  QObject::connect(toc, &QPushButton::clicked, w, [this] { contents(); });
  QObject::connect(map, &QPushButton::clicked, w, [this] { context(helpfile::kWorldMapContext); });
  QObject::connect(book, &QPushButton::clicked, w, [this] { context(helpfile::kFormulaBookContext); });
  QObject::connect(browser_, &QTextBrowser::anchorClicked, w, [this](const QUrl& link) { follow(link); });
  QObject::connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  // Back is enabled only while the browser has a page to go back to.
  QObject::connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
  back_->setEnabled(false);
  // Returning to the game only raises it; the help stays open. beside_ may be null if the game
  // window is gone.
  auto toGame = [this] {
    if (beside_) {
      beside_->raise();
      beside_->activateWindow();
    }
  };
  QObject::connect(game, &QPushButton::clicked, w, toGame);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), w);
  QObject::connect(esc, &QShortcut::activated, w, toGame);
  auto* zoomIn = new QShortcut(QKeySequence::ZoomIn, w);
  QObject::connect(zoomIn, &QShortcut::activated, browser_, [this] { zoom(+1); });
  auto* zoomOut = new QShortcut(QKeySequence::ZoomOut, w);
  QObject::connect(zoomOut, &QShortcut::activated, browser_, [this] { zoom(-1); });

  // A first size for place() to fit beside the game.
  w->resize(620 * scale_, 640 * scale_);
  window_ = w;
}

// Beside the game window: on the side with room for it; when neither side has, narrower on
// the side with the more room, down to a width that still reads. Only a screen too small for
// that puts it over the game, at the screen's edge, covering as little as it can.
void QtHelpViewer::place() {
  // Placed only once, so later opens keep wherever the player moved it.
  if (placed_ || !window_) return;
  placed_ = true;
  QScreen* screen = beside_ ? beside_->screen() : QGuiApplication::primaryScreen();
  // A fallback area when no screen is known.
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  QSize size = window_->size();
  if (!beside_) {
    window_->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    return;
  }
  const QRect game = beside_->frameGeometry();
  const int frameExtra = 40;  // title bar and borders the window manager adds
  const int border = 16;      // the frame's left and right borders
  const int gap = 8;
  // At least the game's height, at most the screen's. For example, height 640, game 768 and screen
  // 1040 give min(max(640, 728), 1000) = 728.
  size.setHeight(std::min(std::max(size.height(), game.height() - frameExtra), avail.height() - frameExtra));
  const int roomRight = avail.right() - game.right() - gap - border;
  const int roomLeft = game.left() - avail.left() - gap - border;
  // The right side when the window fits there; otherwise the right only if the left doesn't fit
  // either and the right has at least as much room. With room 300 right and 500 left for width
  // 620, it goes left.
  const bool right = roomRight >= size.width() || (roomLeft < size.width() && roomRight >= roomLeft);
  const int room = right ? roomRight : roomLeft;
  if (window_->layout()) window_->layout()->activate();  // the buttons' least width is known
  const int least = std::max(kLeastWidth * scale_, window_->minimumWidth());
  int x;
  if (room >= least) {
    size.setWidth(std::min(size.width(), room));
    // On the left, x leaves the gap and border. With game.left 700 and width 620, x is 700 − 8 −
    // 16 − 620 = 56.
    x = right ? game.right() + gap : game.left() - gap - border - size.width();
  } else {
    // Too little room: the window keeps the least width, capped by the screen, and is set at that
    // side's screen edge over the game.
    size.setWidth(std::min(least, avail.width() - border));
    x = right ? avail.right() - border - size.width() : avail.left();
  }
  window_->resize(size);
  // Level with the game's top, kept on screen. The outer max keeps clamp's low bound at or below
  // its high bound when the window is taller than the screen.
  const int y = std::clamp(game.top(), avail.top(), std::max(avail.top(), avail.bottom() - size.height() - frameExtra));
  window_->move(x, y);
}

// Ctrl + and Ctrl -: the text a step larger or smaller, read anew at the place it was.
void QtHelpViewer::zoom(int steps) {
  // Steps of a quarter of the scale, between half and four times it. At scale 2 the steps run 2,
  // 2.5, 3 … up to 8.
  const double next = std::clamp(textScale_ + steps * 0.25 * scale_, 0.5 * scale_, 4.0 * scale_);
  if (next == textScale_ || !loaded_) return;
  // The scroll position is kept as a fraction of the range so that it survives the page growing or
  // shrinking.
  const double at = browser_->verticalScrollBar()->maximum() > 0
                        ? double(browser_->verticalScrollBar()->value()) / browser_->verticalScrollBar()->maximum()
                        : 0.0;
  textScale_ = next;
  QFont font = browser_->document()->defaultFont();
  font.setPixelSize(qRound(16 * textScale_));
  browser_->document()->setDefaultFont(font);
  // Reloading reruns loadResource, so the page's sizes are recomputed with the new textScale_.
  browser_->reload();
  // Only pages other than the help file have their pictures scaled.
  if (QFileInfo(browser_->source().toLocalFile()) != QFileInfo(file_)) scalePictures();
  browser_->verticalScrollBar()->setValue(qRound(at * browser_->verticalScrollBar()->maximum()));
}

bool QtHelpViewer::load() {
  // Success is remembered; a failure is not, so the next open tries the file again.
  if (loaded_) return true;
  const QFileInfo info(file_);
  if (file_.isEmpty() || !info.isFile()) {
    showMissing(QStringLiteral("ヘルプファイルが見つかりません。"));
    return false;
  }
  if (!info.isReadable()) {
    showMissing(QStringLiteral("ヘルプファイルを読むことができません。"));
    return false;
  }
  // An empty file is not handed to the browser.
  if (info.size() > 0) browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
  if (info.size() == 0 || browser_->document()->isEmpty()) {
    showMissing(QStringLiteral("ヘルプファイルが空です。"));
    return false;
  }
  // History starts at the help file itself.
  browser_->clearHistory();
  loaded_ = true;
  for (QPushButton* b : pageButtons_) b->setEnabled(b != back_);
  return true;
}

void QtHelpViewer::showMissing(const QString& why) {
  browser_->setHtml(QStringLiteral("<div style='margin: 24px;'><p style='font-size: 14pt; color: #a02020;'><b>%1</b></p>"
                                   "<p>このファイルを探しました：</p><p style='font-family: IPAGothic;'>%2</p>"
                                   "<p>ゲームのフォルダーに TALORIXHELP.HLP を置いてから、もう一度開いてください。"
                                   "ゲームはこのまま続けられます。</p></div>")
                        .arg(why, file_.toHtmlEscaped()));
  // The page buttons are disabled; the game button stays usable.
  for (QPushButton* b : pageButtons_) b->setEnabled(false);
}

bool QtHelpViewer::hasAnchor(const QString& name) const {
  // An empty <a name> before a heading lands in the block's own character format.
  for (QTextBlock b = browser_->document()->begin(); b.isValid(); b = b.next()) {
    // A block's own character format is checked as well as each of its fragments.
    if (b.charFormat().anchorNames().contains(name)) return true;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(name)) return true;
  }
  return false;
}

// A link inside the help goes to its anchor; a link to one of its pictures opens the picture in
// a window of its own. Nothing outside the help is opened.
void QtHelpViewer::follow(const QUrl& link) {
  // Relative links are resolved against the page being shown.
  const QUrl url = browser_->source().resolved(link);
  // Links that are not local files are ignored.
  if (!url.isLocalFile()) return;
  const QString path = url.toLocalFile();
  if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
    showPicture(path);
  } else if (QFileInfo(path) == QFileInfo(file_)) {
    browser_->setSource(url, QTextDocument::HtmlResource);
    // setSource alone does not reliably scroll to the fragment, so it is scrolled to explicitly.
    if (url.hasFragment()) browser_->scrollToAnchor(url.fragment());
  }
}

void QtHelpViewer::showPicture(const QString& path) {
  const QPixmap pixmap(path);
  // A picture that cannot be read opens nothing.
  if (pixmap.isNull()) return;
  if (!picture_) {
    auto* area = new QScrollArea(nullptr);
    area->setWindowFlag(Qt::Window);
    area->setObjectName(QStringLiteral("helpPicture"));
    area->setWindowTitle(QString::fromUtf8(kCaption) + QStringLiteral("（拡大図）"));
    area->setAlignment(Qt::AlignCenter);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: #1b1b1b; }"));
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("picture"));
    area->setWidget(label);
    // Escape only hides the picture window, so picture_ stays set for the next picture.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), area);
    QObject::connect(esc, &QShortcut::activated, area, &QWidget::close);
    picture_ = area;
  }
  // picture_ is only ever set to the QScrollArea made above.
  auto* area = static_cast<QScrollArea*>(picture_.data());
  auto* label = static_cast<QLabel*>(area->widget());
  label->setPixmap(pixmap);
  label->resize(pixmap.size());
  QScreen* screen = window_ ? window_->screen() : QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  // A few pixels more than the picture to leave room for the frame.
  const QSize want = pixmap.size() + QSize(4, 4);
  // At most 90% of the screen's width and 80% of its height. A 2000×1500 picture on a 1920×1040
  // area gets 1728×832.
  area->resize(std::min(want.width(), avail.width() * 9 / 10), std::min(want.height(), avail.height() * 8 / 10));
  area->move(avail.center() - QPoint(area->width() / 2, area->height() / 2));
  area->show();
  area->raise();
  area->activateWindow();
}

void QtHelpViewer::open(const QString& anchor) {
  if (!window_) build();
  place();
  // The window is shown even when loading fails, so the player sees the message.
  const bool ok = load();
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (!ok) return;
  // An anchor the file does not have opens the contents.
  const QString target = hasAnchor(anchor) ? anchor : helpfile::contentsAnchor();
  QUrl url = QUrl::fromLocalFile(QFileInfo(file_).absoluteFilePath());
  url.setFragment(target);
  browser_->setSource(url, QTextDocument::HtmlResource);
  // The contents open at the top; any other page scrolls to its anchor.
  if (target == helpfile::contentsAnchor()) browser_->verticalScrollBar()->setValue(0);
  else browser_->scrollToAnchor(target);
}
