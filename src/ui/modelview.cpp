#include "ui/modelview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "text/errors.h"
#include "text/gamefiles.h"

bool ModelView::realTimers = true;
std::function<void(const std::exception&)> ModelView::onFatal;
QString ModelView::imageDir;

namespace {

// The classic Japanese UI fonts by the families installed here; naming them directly spares
// the font database a failed lookup and its fallback search.
QString installedFamily(const QString& family) {
  if (family == QStringLiteral("ＭＳ Ｐゴシック")) return QStringLiteral("IPAPGothic");
  if (family == QStringLiteral("ＭＳ ゴシック")) return QStringLiteral("IPAGothic");
  return family;
}

QFont fontFor(const QString& family, double points, bool bold, int scale) {
  // Made once for each font a control names (a window opens with dozens of controls, the
  // program names a handful of fonts).
  struct Made {
    QString family;
    double points;
    bool bold;
    int scale;
    QFont font;
  };
  static std::vector<Made> made;
  for (const Made& m : made)
    if (m.points == points && m.bold == bold && m.scale == scale && m.family == family) return m.font;
  QFont f(installedFamily(family));
  f.setPixelSize(qMax(1, int(points * 96.0 / 72.0 * scale + 0.5)));
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  made.push_back({family, points, bold, scale, f});
  return f;
}

void setColors(QWidget* w, int back, int fore) {
  // A control's palette depends only on its two colours and the application's palette: made
  // once for each pair (a window opens with dozens of controls).
  static QHash<qint64, QPalette> made;
  static qint64 madeFrom = 0;
  const qint64 key = qint64((quint64(quint32(back)) << 32) | quint32(fore));
  if (!w->isWindow()) {
    const qint64 from = QApplication::palette().cacheKey();
    if (from != madeFrom) {
      made.clear();
      madeFrom = from;
    }
    auto it = made.constFind(key);
    if (it != made.constEnd()) {
      if (back >= 0) w->setAutoFillBackground(true);
      w->setPalette(*it);
      return;
    }
  }
  // Controls without colours of their own keep the system's, not the window's background.
  QPalette p = w->isWindow() ? w->palette() : QApplication::palette();
  if (back >= 0 && w->isWindow()) {
    p.setColor(QPalette::Window, vbColor(back));
    w->setAutoFillBackground(true);
  } else if (back >= 0) {
    p.setColor(QPalette::Window, vbColor(back));
    p.setColor(QPalette::Button, vbColor(back));
    p.setColor(QPalette::Base, vbColor(back));
    w->setAutoFillBackground(true);
  }
  if (fore >= 0) {
    p.setColor(QPalette::WindowText, vbColor(fore));
    p.setColor(QPalette::ButtonText, vbColor(fore));
    p.setColor(QPalette::Text, vbColor(fore));
  }
  w->setPalette(p);
  if (!w->isWindow()) made.insert(key, p);
}

// A picture box showing a canvas: the screen image pixel for pixel (times the scale, without
// smoothing), or the control's own picture for the scale, never stretched to the box; what the
// image does not cover shows the background.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(QWidget* parent, const Control& c, int scale) : QWidget(parent), c_(&c), scale_(scale) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void setControl(const Control& c) { c_ = &c; }
  // After the window was covered and shown again, the picture comes back from the backing image.
  void restoreFromBacking() {
    if (c_->screen && c_->backing && c_->screen->size() == c_->backing->size()) *c_->screen = c_->backing->copy();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor back = c_->backColor >= 0 ? vbColor(c_->backColor) : QColor(Qt::black);
    if (!c_->screen || c_->screen->isNull()) {
      p.fillRect(rect(), back);
      return;
    }
    const QImage own = c_->picture ? c_->picture(scale_) : QImage();
    const QRect image(QPoint(0, 0), own.isNull() ? c_->screen->size() * scale_ : own.size());
    p.drawImage(image, own.isNull() ? *c_->screen : own);
    const QRegion spare = QRegion(rect()) - QRegion(image);
    for (const QRect& r : spare) p.fillRect(r, back);
  }

 private:
  const Control* c_;
  int scale_;
};

// A text area printing rows one below the other.
class TextAreaWidget : public QWidget {
 public:
  TextAreaWidget(QWidget* parent, const Control& c, int scale) : QWidget(parent), c_(&c), scale_(scale) {}
  void setControl(const Control& c) { c_ = &c; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), c_->backColor >= 0 ? vbColor(c_->backColor) : QColor(Qt::white));
    p.setPen(c_->foreColor >= 0 ? vbColor(c_->foreColor) : QColor(Qt::black));
    p.setFont(font());
    const QFontMetrics fm(font());
    // Rows one font size apart, as the classic picture box prints them: nine rows of a 16-pixel
    // font fill 144 pixels (the font's own line height, 17 or more, would cut the ninth).
    const int step = c_->rowHeight > 0 ? c_->rowHeight * scale_ / 15 : font().pixelSize() > 0 ? font().pixelSize() : fm.height();
    int y = fm.ascent();
    for (const QString& row : c_->rows) {
      p.drawText(1, y, row);
      y += step;
    }
  }

 private:
  const Control* c_;
  int scale_;
};

// Shapes (frames) and lines: decoration.
class ShapeWidget : public QWidget {
 public:
  ShapeWidget(QWidget* parent, const Control& c) : QWidget(parent), c_(&c) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setControl(const Control& c) { c_ = &c; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor border = c_->borderColor >= 0 ? vbColor(c_->borderColor) : QColor(Qt::black);
    const int bw = qMax(1, c_->borderWidth);
    if (c_->kind == ControlKind::Line) {
      p.setPen(QPen(border, bw));
      p.drawLine(0, 0, width() - 1, height() - 1);
      return;
    }
    if (c_->filled && c_->backColor >= 0) p.fillRect(rect(), vbColor(c_->backColor));
    p.setPen(QPen(border, bw));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(bw / 2.0, bw / 2.0, width() - bw, height() - bw));
  }

 private:
  const Control* c_;
};

// A picture that takes clicks (the arrow pictures).
class PictureWidget : public QLabel {
 public:
  PictureWidget(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
  }
  void click() {
    if (isEnabled() && onClick_) onClick_();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint())) click();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

int windowsKeyCode(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // same codes
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  switch (key) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

ModelView::ModelView(WindowModel& model, QWidget* window, int scale)
    : QObject(window), model_(model), window_(window), scale_(scale) {
  window_->setObjectName(model_.name());
  build();
  model_.onChanged = [this] { sync(); };
  model_.onCanvasChanged = [this](const QString& name) {
    if (QWidget* w = widgets_.value(name)) w->repaint();
  };
  window_->installEventFilter(this);
  sync();
}

ModelView::~ModelView() {
  model_.onChanged = nullptr;
  model_.onCanvasChanged = nullptr;
}

void ModelView::guarded(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    if (onFatal) onFatal(e);
    else std::fprintf(stderr, "%s\n", e.what());
  }
}

void ModelView::build() {
  // The window's colour and the font most of its labels and buttons use come first: those
  // controls then take them from the window instead of each being told (a battle window opens
  // with some sixty of them). The window's font is drawn with by no control of another font.
  windowColoured_ = true;
  setColors(window_, model_.backColor, -1);
  std::vector<std::pair<Look, int>> fonts;
  for (const Control& c : model_.controls()) {
    if (c.kind != ControlKind::Label && c.kind != ControlKind::Button) continue;
    const Look look{c.fontName, c.fontSize, c.bold, -1, -1};
    auto it = std::find_if(fonts.begin(), fonts.end(), [&](const std::pair<Look, int>& f) { return f.first == look; });
    if (it == fonts.end()) fonts.push_back({look, 1});
    else ++it->second;
  }
  if (!fonts.empty()) {
    windowFont_ = std::max_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    window_->setFont(fontFor(windowFont_.font, windowFont_.size, windowFont_.bold, scale_));
  }
  // Controls that start hidden get their widgets when they are first shown.
  for (const Control& c : model_.controls())
    if (c.visible) createWidget(c);
}

QWidget* ModelView::createWidget(const Control& c) {
  QWidget* w = nullptr;
  const QString name = c.name;
  switch (c.kind) {
    case ControlKind::Label: {
      auto* l = new QLabel(window_);
      l->setWordWrap(false);
      w = l;
      break;
    }
    case ControlKind::Button: {
      auto* b = new QPushButton(window_);
      connect(b, &QPushButton::clicked, this, [this, name] { guarded([&] { model_.onClick(name, -1); }); });
      w = b;
      break;
    }
    case ControlKind::Option: {
      auto* r = new QRadioButton(window_);
      r->setAutoExclusive(false);
      connect(r, &QRadioButton::clicked, this, [this, name] { guarded([&] { model_.onClick(name, -1); }); sync(); });
      w = r;
      break;
    }
    case ControlKind::TextBox: {
      auto* e = new QLineEdit(window_);
      connect(e, &QLineEdit::textEdited, this, [this, name, e](const QString& t) {
        bool ok = true;
        guarded([&] { ok = model_.onTextEdited(name, t); });
        if (!ok) {
          const Control* c = model_.find(name);
          const int pos = e->cursorPosition();
          e->setText(c ? c->caption : QString());
          e->setCursorPosition(qMin(pos, e->text().size()));
        }
      });
      w = e;
      break;
    }
    case ControlKind::List: {
      auto* l = new QListWidget(window_);
      l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      l->setSpacing(0);
      connect(l, &QListWidget::currentRowChanged, this, [this, name](int row) {
        if (!syncing_ && row >= 0) guarded([&] { model_.onClick(name, row); });
      });
      connect(l, &QListWidget::itemClicked, this, [this, name, l](QListWidgetItem* it) {
        const Control* c = model_.find(name);
        const int row = l->row(it);
        if (c && c->listIndex == row) guarded([&] { model_.onClick(name, row); });
      });
      w = l;
      break;
    }
    case ControlKind::HScroll: {
      auto* s = new QScrollBar(Qt::Horizontal, window_);
      connect(s, &QScrollBar::valueChanged, this, [this, name](int v) {
        if (!syncing_) guarded([&] { model_.onScroll(name, v); });
      });
      w = s;
      break;
    }
    case ControlKind::Picture:
      w = new PictureWidget(window_, [this, name] { guarded([&] { model_.onClick(name, -1); }); });
      break;
    case ControlKind::Canvas:
      w = new CanvasWidget(window_, c, scale_);
      break;
    case ControlKind::TextArea:
      w = new TextAreaWidget(window_, c, scale_);
      break;
    case ControlKind::Shape:
    case ControlKind::Line:
      w = new ShapeWidget(window_, c);
      break;
  }
  w->setObjectName(name);
  w->installEventFilter(this);
  widgets_.insert(name, w);
  // A label or a button shows the window's font as its own; one without colours of its own
  // also the window's palette (the window's colour is only its background, which neither
  // paints). Everything else is told in syncControl.
  if (c.kind == ControlKind::Label || c.kind == ControlKind::Button) looks_.insert(w, windowFont_);
  // Shapes stay behind the controls they frame.
  if (c.kind == ControlKind::Shape) w->lower();
  return w;
}

void ModelView::syncControl(const Control& c, QWidget* w) {
  w->setGeometry(px(c.left), px(c.top), qMax(1, px(c.width)), qMax(1, px(c.height)));
  if (c.kind == ControlKind::Line) {
    const int x1 = px(c.left), y1 = px(c.top), x2 = px(c.x2), y2 = px(c.y2);
    w->setGeometry(qMin(x1, x2), qMin(y1, y2), qMax(1, qAbs(x2 - x1) + 1), qMax(1, qAbs(y2 - y1) + 1));
  }
  // Fonts and colours are set once and again only when they change: both are costly.
  Look& had = looks_[w];
  if (!(had.size == c.fontSize && had.bold == c.bold && had.font == c.fontName)) {
    had.font = c.fontName;
    had.size = c.fontSize;
    had.bold = c.bold;
    w->setFont(fontFor(c.fontName, c.fontSize, c.bold, scale_));
  }
  if (had.back != c.backColor || had.fore != c.foreColor) {
    had.back = c.backColor;
    had.fore = c.foreColor;
    setColors(w, c.backColor, c.foreColor);
  }
  const Qt::Alignment align = (c.align == 1 ? Qt::AlignRight : c.align == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
  switch (c.kind) {
    case ControlKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      const QString fitKey = c.fitText ? QStringLiteral("%1|%2|%3|%4|%5").arg(c.fontName).arg(c.fontSize).arg(c.bold).arg(c.width).arg(c.caption)
                                       : QString();
      if (c.fitText && l->property("fitFor").toString() != fitKey) {
        // The control's own size when it fits, else the largest that does.
        l->setProperty("fitFor", fitKey);
        QFont f = fontFor(c.fontName, c.fontSize, c.bold, scale_);
        while (f.pixelSize() > 6 * scale_ && QFontMetrics(f).horizontalAdvance(c.caption) > px(c.width) - scale_)
          f.setPixelSize(f.pixelSize() - 1);
        l->setFont(f);
      }
      if (l->text() != c.caption) l->setText(c.caption);
      if (l->wordWrap() != c.wordWrap) l->setWordWrap(c.wordWrap);
      l->setAlignment((c.align == 1 ? Qt::AlignRight : c.align == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      break;
    }
    case ControlKind::Button: {
      auto* b = static_cast<QPushButton*>(w);
      if (b->text() != c.caption) b->setText(c.caption);
      if (qobject_cast<QDialog*>(window_)) {
        b->setDefault(c.isDefault);
        b->setAutoDefault(c.isDefault);
      } else {
        b->setAutoDefault(false);
      }
      break;
    }
    case ControlKind::Option: {
      auto* r = static_cast<QRadioButton*>(w);
      r->setText(c.caption);
      r->setChecked(c.checked);
      break;
    }
    case ControlKind::TextBox: {
      auto* e = static_cast<QLineEdit*>(w);
      if (c.maxLength > 0) e->setMaxLength(c.maxLength);
      if (e->text() != c.caption) e->setText(c.caption);
      if (c.selectAll && e->selectedText() != e->text()) e->selectAll();
      e->setAlignment(align);
      break;
    }
    case ControlKind::List: {
      auto* l = static_cast<QListWidget*>(w);
      bool same = l->count() == c.items.size();
      for (int i = 0; same && i < c.items.size(); ++i) same = l->item(i)->text() == c.items[i];
      if (!same) {
        l->clear();
        l->addItems(c.items);
      }
      // Lines as close as the classic list box's 16 pixels, so that eight lines fit its height.
      const int lineHeight = qMin(16 * scale_, qMax(1, (px(c.height) - 2 * l->frameWidth()) / 8));
      const QSize grid(qMax(1, l->viewport()->width()), lineHeight);
      if (l->gridSize() != grid) l->setGridSize(grid);
      if (l->currentRow() != c.listIndex) l->setCurrentRow(c.listIndex);
      break;
    }
    case ControlKind::HScroll: {
      auto* s = static_cast<QScrollBar*>(w);
      s->setRange(c.minimum, c.maximum);
      s->setPageStep(1);
      s->setValue(c.value);
      break;
    }
    case ControlKind::Picture: {
      auto* p = static_cast<PictureWidget*>(w);
      if (!c.imagePath.isEmpty() && p->property("imagePath").toString() != c.imagePath) {
        p->setProperty("imagePath", c.imagePath);
        const QString file = c.imagePath.startsWith(u'/') ? c.imagePath : imageDir + c.imagePath;
        QPixmap pm;
        if (gamefiles::notARegularFile(file).isEmpty()) pm.load(file);
        if (!pm.isNull()) p->setPixmap(pm.scaled(pm.size() * scale_, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        else p->setText(c.caption);
      } else if (c.imagePath.isEmpty()) {
        p->setText(c.caption);
      }
      break;
    }
    case ControlKind::Canvas:
      static_cast<CanvasWidget*>(w)->setControl(c);
      w->update();
      break;
    case ControlKind::TextArea:
      static_cast<TextAreaWidget*>(w)->setControl(c);
      w->update();
      break;
    case ControlKind::Shape:
    case ControlKind::Line:
      static_cast<ShapeWidget*>(w)->setControl(c);
      w->update();
      break;
  }
  if (w->toolTip() != c.toolTip) w->setToolTip(c.toolTip);
  // Told again only when it changes (a widget not yet told either way is told).
  if (w->testAttribute(Qt::WA_Disabled) == c.enabled) w->setEnabled(c.enabled);
  if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide) || w->isHidden() == c.visible) w->setVisible(c.visible);
}

void ModelView::sync() {
  if (!window_) return;
  syncing_ = true;
  window_->setWindowTitle(model_.caption);
  if (!windowColoured_) {
    // Every control has a font of its own, so the window's font is never drawn with.
    windowColoured_ = true;
    setColors(window_, model_.backColor, -1);
  }
  const QSize size(px(model_.width), px(model_.height));
  if (window_->size() != size) window_->setFixedSize(size);
  for (const Control& c : model_.controls()) {
    QWidget* w = widgets_.value(c.name);
    if (!w && c.visible) w = createWidget(c);
    if (w) syncControl(c, w);
  }
  // The model's focus is the real one: a control the player focused has told the model (see
  // FocusIn), so a difference here is a move the model asked for.
  QWidget* want = widgets_.value(model_.focus);
  if (want && want->isVisibleTo(window_) && want->isEnabled()) {
    if (window_->focusWidget() != want) want->setFocus();
  } else if (QWidget* real = window_->focusWidget(); real && widgets_.value(real->objectName()) == real) {
    // The control named cannot have it (hidden, disabled): Qt moved it on, and the model follows.
    model_.focus = real->objectName();
  }
  syncTimers();
  syncing_ = false;
  if (model_.closed) {
    if (auto* d = qobject_cast<QDialog*>(window_)) d->done(0);
  }
}

void ModelView::syncTimers() {
  for (TimerSpec& t : model_.timers()) {
    auto it = timers_.find(t.name);
    if (it == timers_.end()) {
      auto* qt = new QTimer(this);
      const QString name = t.name;
      connect(qt, &QTimer::timeout, this, [this, name] { guarded([&] { model_.onTimer(name); }); });
      it = timers_.emplace(t.name, std::make_pair(qt, -1)).first;
    }
    QTimer* qt = it->second.first;
    if (!realTimers || !t.enabled) {
      qt->stop();
    } else if (!qt->isActive() || it->second.second != t.generation) {
      qt->start(t.interval);
    }
    it->second.second = t.generation;
  }
}

void ModelView::click(const QString& control, int index) {
  QWidget* w = widgets_.value(control);
  if (!w) return;
  // As with the mouse: a control that takes focus by clicking gets it first.
  if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) w->setFocus(Qt::MouseFocusReason);
  if (qobject_cast<QLineEdit*>(w)) {
    guarded([&] { model_.onClick(control, index); });
    return;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->click();
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    if (index < 0 || index >= l->count()) return;
    if (l->currentRow() == index) guarded([&] { model_.onClick(control, index); });
    else l->setCurrentRow(index);
  } else if (auto* p = dynamic_cast<PictureWidget*>(w)) {
    p->click();
  } else {
    guarded([&] { model_.onClick(control, index); });
  }
}

void ModelView::typeText(const QString& control, const QString& text) {
  QWidget* w = widgets_.value(control);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setFocus();
    e->selectAll();
    e->insert(text);  // as typed: the box's length limit applies, textEdited fires
  } else if (auto* s = qobject_cast<QScrollBar*>(w)) {
    s->setValue(text.toInt());
  }
}

bool ModelView::eventFilter(QObject* obj, QEvent* ev) {
  switch (ev->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Key preview: the window sees each key once, before the control with the focus.
      QWidget* focus = QApplication::focusWidget();
      const bool target = obj == focus || (obj == window_ && (!focus || focus->window() != window_));
      if (!target) break;
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ke->isAutoRepeat()) {
        // Holding a key does not repeat an action of the window; text boxes still repeat.
        return !qobject_cast<QLineEdit*>(obj);
      }
      const int vk = windowsKeyCode(ke->key());
      const int shift = (ke->modifiers() & Qt::ShiftModifier ? 1 : 0) | (ke->modifiers() & Qt::ControlModifier ? 2 : 0);
      bool handled = false;
      if (ev->type() == QEvent::KeyPress) {
        if (vk) guarded([&] { handled = model_.onKeyDown(vk, shift); });
        if (!handled && !qobject_cast<QLineEdit*>(obj)) {
          for (QChar ch : ke->text())
            if (ch.isPrint()) guarded([&] { handled = model_.onKeyPress(ch) || handled; });
        }
      } else if (vk) {
        guarded([&] { model_.onKeyUp(vk, shift); });
      }
      if (handled) return true;
      break;
    }
    case QEvent::InputMethod: {
      // Text committed by an input method reaches windows that take characters.
      if (qobject_cast<QLineEdit*>(obj)) break;
      auto* ie = static_cast<QInputMethodEvent*>(ev);
      bool handled = false;
      for (QChar ch : ie->commitString()) guarded([&] { handled = model_.onKeyPress(ch) || handled; });
      if (handled) return true;
      break;
    }
    case QEvent::FocusIn:
      // The player (a click, Tab) or Qt (a control hidden) moved the focus: the model follows.
      // Moves caused by this view's own changes (a control hidden or disabled) are settled in
      // sync(), where the model's wish comes first.
      if (!syncing_ && obj != window_ && widgets_.value(obj->objectName()) == obj) model_.focus = obj->objectName();
      break;
    case QEvent::WindowActivate:
      if (obj == window_) guarded([&] { model_.onActivated(); });
      break;
    case QEvent::Move:
      if (obj == window_ && !window_->isMinimized()) {
        model_.left = window_->x() * 15 / scale_;
        model_.top = window_->y() * 15 / scale_;
      }
      break;
    case QEvent::WindowStateChange:
      if (obj == window_) {
        const bool minimised = window_->isMinimized();
        if (!minimised) {
          // Shown again after being hidden: picture boxes show their backing images.
          for (QWidget* w : widgets_)
            if (auto* cw = dynamic_cast<CanvasWidget*>(w)) cw->restoreFromBacking();
        }
        if (onWindowState) guarded([&] { onWindowState(minimised); });
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(obj, ev);
}

ModelDialog::ModelDialog(WindowModel& model, QWidget* parent, int scale)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(model) {
  // Modal to the game's windows only: the help window stays usable beside a dialog.
  setWindowModality(Qt::WindowModal);
  view_ = new ModelView(model, this, scale);
  move(model.left * scale / 15, model.top * scale / 15);
}

void ModelDialog::reject() {
  // Escape does not close these windows; only their own buttons do.
  if (model_.closed) QDialog::reject();
}

void ModelDialog::closeEvent(QCloseEvent* e) {
  if (model_.closed) {
    e->accept();
    return;
  }
  // A close from outside (the task list) ends the whole program; everything else is refused.
  ModelView::guarded([&] { model_.onCloseRequest(e->spontaneous() ? 3 : 1); });
  e->ignore();
}
