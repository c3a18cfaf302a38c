/*
 * Builds and runs the review notebook window: a list of the problems missed in the selected slot,
 * and a right page that redraws the chosen problem with the battle's canvases, the pupil's last
 * answer, the right answer and the explanation. The entries come from the slot's record file
 * joined with the review notes file. Problem files are looked up through files_. All drawing goes
 * to the scratch game held by painter_, whose canvas images the controls point at. select fills
 * the right page, startRetry and stopRetry swap the review controls for the answer box and keypad,
 * and judge checks what was typed, writing a review note only on a right answer.
 */
#include "shell/notebookwindow.h"

#include <QDir>

#include "battle/battlewindow.h"
#include "battle/typeset.h"
#include "battle/valuejudge.h"
#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"
#include "text/textutil.h"

namespace {

constexpr int kPaper = 0xE8F4FA;   // &H00BBGGRR: a warm notebook page
constexpr int kInk = 0x402818;     // dark blue-brown ink
constexpr int kBlack = 0x000000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kGreen = 0x208020;
constexpr int kRed = 0x2020C0;
constexpr int kFrame = 0xB08040;   // the problem's frame, the battle's cyan made quieter
// Typeset canvas number of the answer box; canvases 1 and 2 hold the problem's two parts.
constexpr int kAnswerTarget = 3;
// Characters per row when the explanation is wrapped into the note's rows.
constexpr int kNoteColumns = 24;

// Pixels of the design at scale 1 to twips.
constexpr int T(int px) { return px * 15; }

// The answer pictures: the answer box from its fourth column, 72 rows round its ink.
constexpr int kAnswerW = 272, kAnswerH = 72;

// The keypad of the battle window, moved so that its top left key stands here.
constexpr int kKeypadLeft = T(480), kKeypadTop = T(212);

// Labels take the page's paper and ink colours; positions are design pixels turned into twips by
// T, so x = 8 becomes 120.
Control label(const char* name, const QString& caption, int x, int y, int w, int h, double size = 12) {
  Control c = MakeControl(name, ControlKind::Label, T(x), T(y), T(w), T(h));
  c.caption = caption;
  c.backColor = kPaper;
  c.foreColor = kInk;
  c.fontSize = size;
  return c;
}

// When no backing image is given, the shown image serves as both, as for mine_ and right_, which
// have no separate copy.
Control canvas(const char* name, int x, int y, int w, int h, QImage* image, QImage* backing = nullptr) {
  Control c = MakeControl(name, ControlKind::Canvas, T(x), T(y), T(w), T(h));
  c.backColor = kBlack;
  c.screen = image;
  c.backing = backing ? backing : image;
  return c;
}

Control button(const char* name, const QString& caption, int x, int y, int w, int h) {
  Control c = MakeControl(name, ControlKind::Button, T(x), T(y), T(w), T(h));
  c.caption = caption;
  return c;
}

// The answer box cut to 72 rows round its ink, from its fourth column (the system bracket
// stands in the margin at column 8).
QImage AnswerPicture(const QImage& box) {
  // A null box, and further down a box with no ink at all, gives a null image, which select stores
  // as is.
  if (box.isNull()) return QImage();
  int top = box.height(), bottom = -1;
  for (int y = 0; y < box.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(box.constScanLine(y));
    for (int x = 0; x < box.width(); ++x)
      if ((row[x] & 0xffffff) != 0) {
        // Rows are scanned top to bottom, so top keeps the first inked row and bottom ends as the
        // last one.
        top = qMin(top, y);
        bottom = y;
        break;
      }
  }
  if (bottom < 0) return QImage();
  // The 72-row window is centred on the middle of the ink and kept inside the box: ink in rows
  // 40..60 of a 120-row box gives (40+60+1)/2 - 36 = 14, bounded to 0..48, so rows 14..85 are
  // copied.
  const int y0 = qBound(0, (top + bottom + 1) / 2 - kAnswerH / 2, box.height() - kAnswerH);
  return box.copy(4, y0, kAnswerW, kAnswerH);
}

// The review part of the right page, shown and hidden as one group by showReview, startRetry and
// the constructor's empty case.
const char* const kReviewControls[] = {"Label3", "mine", "mineText", "Label4", "right", "Label5", "note"};

}  // namespace

NotebookWindow::NotebookWindow(Game& g)
    : WindowModel(QStringLiteral("notew")), g_(g), files_(g.st.appDir), painter_(notebook::ScratchOf(g)) {
  caption = QStringLiteral("ふりかえりノート");
  backColor = kPaper;
  width = kWidth;
  height = kHeight;
  // Without a close box the window closes through Command2 or Escape.
  hasCloseBox = false;
  // Centred over the main window when there is one; otherwise left and top stay as WindowModel set
  // them.
  if (g.main) {
    left = g.main->left + (g.main->width - width) / 2;
    top = g.main->top + (g.main->height - height) / 2;
  }

  // The left page: the list of missed problems.
  add(label("Label1", QStringLiteral("まちがえた問題"), 8, 6, 168, 20)).bold = true;
  Control& list = add(MakeControl("List1", ControlKind::List, T(8), T(28), T(168), T(340)));
  list.fontSize = 11.25;
  // Under the list: how many entries wait and how many are done, filled by fillList.
  add(label("count", QString(), 8, 374, 168, 60, 11.25)).wordWrap = true;

  // The right page: the chosen problem.
  add(label("title", QString(), 184, 6, 464, 20)).bold = true;
  add(label("state", QString(), 184, 26, 360, 18, 11.25));
  Control& mark = add(label("mark", QString(), 548, 26, 100, 18, 11.25));
  mark.foreColor = kGreen;
  mark.bold = true;
  mark.align = 1;
  // The framed black panel behind the problem's canvases and text labels, in place of the battle's
  // problem area.
  Control panel = MakeControl("Shape1", ControlKind::Shape, T(184), T(46), T(464), T(156));
  panel.filled = true;
  panel.backColor = kBlack;
  panel.borderColor = kFrame;
  panel.borderWidth = 2;
  add(panel);
  Game& s = painter_.game();
  BattleCanvases& b = s.battle;
  // Canvases 1 and 2 are prepared for the problem and the answer canvas is cleared before the
  // controls below point at their images.
  TypesetCanvas(s, 1);
  TypesetCanvas(s, 2);
  ClearTypesetCanvas(s, kAnswerTarget);
  add(canvas("pracg1", 192, 52, 369, 49, &b.pracg1.screen, &b.pracg1.backing));
  add(canvas("pracg2", 192, 110, 369, 81, &b.pracg2.screen, &b.pracg2.backing));
  for (const char* name : {"pract1", "pract2"}) {
    // The upper and lower text labels lie over pracg1 and pracg2; select shows either the picture
    // or the plain text of each part.
    const bool upper = name[5] == u'1';
    Control& t = add(label(name, QString(), 192, upper ? 52 : 100, 400, upper ? 41 : 97));
    t.backColor = kBlack;
    t.foreColor = kWhite;
    t.wordWrap = true;
  }
  add(canvas("mp", 606, 54, 33, 33, &b.mp.screen, &b.mp.backing));

  // Review: the last answer, the right one, the explanation.
  add(label("Label3", QStringLiteral("きみの答え"), 184, 234, 76, 20, 11.25));
  // mineText lies inside the mine canvas and is shown only when the last turn had no answer.
  add(canvas("mine", 264, 210, kAnswerW, kAnswerH, &mine_));
  add(label("mineText", QString(), 272, 236, 256, 20, 11.25)).backColor = kBlack;
  ctrl(QStringLiteral("mineText")).foreColor = kWhite;
  add(label("Label4", QStringLiteral("正しい答え"), 184, 312, 76, 20, 11.25));
  add(canvas("right", 264, 288, kAnswerW, kAnswerH, &right_));
  add(label("Label5", QStringLiteral("解説"), 184, 370, 76, 20, 11.25)).bold = true;
  Control note = MakeControl("note", ControlKind::TextArea, T(264), T(368), T(388), T(60));
  note.backColor = kPaper;
  note.foreColor = kInk;
  note.rowHeight = T(19);
  add(note);

  // Trying again: the answer box, the keypad, the monster's reply.
  add(label("Label6", QStringLiteral("答えを入れて Enter"), 184, 212, 281, 18, 11.25));
  // The answer box, message and keypad share the area of the review controls; startRetry and
  // stopRetry show one group or the other.
  add(canvas("kaitouw", 184, 232, 281, 89, &b.kaitouw.screen, &b.kaitouw.backing));
  Control& msg = add(label("msg", QString(), 184, 330, 281, 96, 12));
  msg.wordWrap = true;
  int keys = 0;
  const KeypadKey* k = KeypadKeys(&keys);
  for (int i = 0; i < keys; ++i) {
    // Each key keeps its place relative to the other keys; subtracting 6240 and 3240 and adding
    // kKeypadLeft and kKeypadTop moves the pad as a whole.
    Control c = MakeControl(k[i].name, ControlKind::Button, k[i].left - 6240 + kKeypadLeft, k[i].top - 3240 + kKeypadTop, k[i].width,
                            k[i].height);
    c.caption = QString::fromUtf8(k[i].caption);
    c.backColor = kWhite;
    // These two keys get a smaller caption font than the rest.
    if (c.name == QLatin1String("ck") || c.name == QLatin1String("enter")) c.fontSize = 9.75;
    add(c);
  }

  // Over the problem panel; shown only when there are no entries.
  add(label("empty", QString(), 184, 60, 448, 120, 12)).wordWrap = true;
  // Command1 and Command3 share one spot; startRetry and stopRetry keep exactly one of them
  // visible.
  add(button("Command1", QStringLiteral("もう一度解く"), 184, 442, 136, 30)).isDefault = true;
  add(button("Command3", QStringLiteral("やめる"), 184, 442, 136, 30));
  add(button("Command2", QStringLiteral("閉じる"), 548, 442, 100, 30));

  // What the engine draws on the scratch game shows at once.
  s.battle.shown = [this](const QString& control) { canvasChanged(control); };

  // The record of the slot, and what was reviewed.
  const GameState& st = g.st;
  // Only slots 1..8 with a record folder are read; otherwise entries_ stays empty and hasRecord_
  // false, which picks the no-record message below.
  if (st.selectedSlot >= 1 && st.selectedSlot <= 8 && !record::RecordFolder(st).isEmpty()) {
    const record::ReadResult r = record::ReadRecordFile(record::RecordPath(record::RecordFolder(st), NumberText(st.selectedSlot)));
    // A found file without lines counts as no record.
    hasRecord_ = r.found && !r.lines.empty();
    notePath_ = notebook::NotePathOf(g);
    reviews_ = notebook::ReadNotes(notePath_);
    // Entries are built from the record lines, with the reviews telling which are done.
    entries_ = notebook::Collect(r.lines, reviews_);
  }
  // The list is filled before select so listIndex points into existing items.
  fillList();
  ctrl(QStringLiteral("empty")).visible = entries_.empty();
  if (!entries_.empty()) {
    // Entry 0 is the newest.
    select(0);
  } else {
    Control& e = ctrl(QStringLiteral("empty"));
    e.caption = hasRecord_ ? QStringLiteral("まちがえた問題も、逃げた問題もありません。\nこの調子でがんばろう！")
                           : QStringLiteral("この冒険の書には、まだ記録がありません。\n"
                                            "モンスターの問題をまちがえたり、時間切れになったり、逃げたりすると、"
                                            "その問題がこのノートにのこります。あとでゆっくり解き直せます。");
    // With nothing to show, the whole problem page is hidden and only the message stays.
    for (const char* name : {"title", "state", "mark", "Shape1", "pracg1", "pracg2", "pract1", "pract2", "mp", "Command1"})
      ctrl(QString::fromLatin1(name)).visible = false;
    setShown({std::begin(kReviewControls), std::end(kReviewControls)}, false);
  }
  // The answer box, message, Command3 and keypad are created visible above; stopRetry hides them
  // and sets Command1 and the review controls from current_, which is still -1 when there are no
  // entries.
  stopRetry();
  focus = entries_.empty() ? QStringLiteral("Command2") : QStringLiteral("Command1");
}

NotebookWindow::~NotebookWindow() = default;

void NotebookWindow::setShown(const std::vector<const char*>& names, bool on) {
  // Every name passed here must be one of the controls added in the constructor.
  for (const char* n : names) ctrl(QString::fromLatin1(n)).visible = on;
}

void NotebookWindow::fillList() {
  Control& list = ctrl(QStringLiteral("List1"));
  list.items.clear();
  int done = 0;
  for (const notebook::Entry& e : entries_) {
    // A problem whose file is missing or has no title is listed by group and number instead.
    const notebook::Problem& p = files_.get(e.level, e.group, e.problem);
    const QString name = p.found && !p.title.isEmpty() ? p.title : QStringLiteral("%1 の %2問目").arg(e.group).arg(e.problem);
    // Done entries get ◎, waiting ones ・, matching the legend of the count label.
    list.items << (e.done() ? QStringLiteral("◎ ") : QStringLiteral("・ ")) + name;
    done += e.done() ? 1 : 0;
  }
  // Keeps the highlight on the chosen entry after a rebuild, as after judge marks one done.
  list.listIndex = current_;
  const int waiting = int(entries_.size()) - done;
  // With 5 entries of which 2 are done this reads のこり 3 問 and 復習ずみ 2 問.
  ctrl(QStringLiteral("count")).caption =
      entries_.empty() ? QString()
                       : QStringLiteral("のこり %1 問\n復習ずみ %2 問（◎）").arg(waiting).arg(done);
}

void NotebookWindow::select(int i) {
  // Out-of-range indices are ignored, so the page keeps what it shows.
  if (i < 0 || i >= int(entries_.size())) return;
  // A retry is ended first so its typed answer and keypad do not stay over the new problem.
  if (retry_) stopRetry();
  current_ = i;
  const notebook::Entry& e = entries_[i];
  const notebook::Problem& p = files_.get(e.level, e.group, e.problem);
  ctrl(QStringLiteral("List1")).listIndex = i;
  // The title adds the problem's own title in 「」 only when the file was found and has one.
  ctrl(QStringLiteral("title")).caption =
      QStringLiteral("%1 %2 の %3問目").arg(notebook::LevelName(e.level)).arg(e.group).arg(e.problem) +
      (p.found && !p.title.isEmpty() ? QStringLiteral("「") + p.title + QStringLiteral("」") : QString());
  // The miss count is shown only from two misses on.
  ctrl(QStringLiteral("state")).caption = notebook::DayText(e.lastMiss.date()) + QStringLiteral("　") + notebook::VerdictWords(e.lastVerdict) +
                                          (e.misses > 1 ? QStringLiteral("（%1回）").arg(e.misses) : QString());
  ctrl(QStringLiteral("mark")).caption = e.done() ? QStringLiteral("復習ずみ") : QString();

  Control& pract1 = ctrl(QStringLiteral("pract1"));
  Control& pract2 = ctrl(QStringLiteral("pract2"));
  // For each part, the picture canvas is shown when the painter drew one and the plain text label
  // when it did not.
  if (p.found) {
    const notebook::Painter::ProblemPictures pics = painter_.problem(p.record, e.group);
    ctrl(QStringLiteral("pracg1")).visible = !pics.part1.isNull();
    ctrl(QStringLiteral("pracg2")).visible = !pics.part2.isNull();
    pract1.caption = pics.plain1;
    pract2.caption = pics.plain2;
    pract1.visible = pics.part1.isNull();
    pract2.visible = pics.part2.isNull();
    ctrl(QStringLiteral("mp")).visible = !pics.monster.isNull();
  } else {
    // An unreadable problem shows a fixed line over the painter's error text instead of pictures.
    ctrl(QStringLiteral("pracg1")).visible = ctrl(QStringLiteral("pracg2")).visible = ctrl(QStringLiteral("mp")).visible = false;
    pract1.visible = pract2.visible = true;
    pract1.caption = QStringLiteral("この問題は読めませんでした。");
    pract2.caption = p.error;
  }

  // The last wrong answer, or how the turn ended without one.
  const QString mine = record::AnswerCodes(e.lastAnswer);
  // No answer codes means the turn ended without an answer; mineText then says whether time ran
  // out or the pupil ran away.
  mine_ = mine.isEmpty() ? QImage() : AnswerPicture(painter_.answerBox(mine));
  Control& mineText = ctrl(QStringLiteral("mineText"));
  mineText.caption = mine.isEmpty() ? (e.lastVerdict == record::Verdict::TimeUp ? QStringLiteral("（答えないうちに時間切れ）")
                                                                                 : QStringLiteral("（答えずに逃げた）"))
                                    : QString();
  // The right answer is drawn only when the problem file gives one.
  right_ = p.found && !p.rightAnswer.isEmpty() ? AnswerPicture(painter_.answerBox(p.rightAnswer)) : QImage();
  // Cleared after the two pictures are taken, so a later retry starts on a blank box.
  ClearTypesetCanvas(painter_.game(), kAnswerTarget);
  // An empty explanation leaves no rows, which makes showReview hide its heading.
  ctrl(QStringLiteral("note")).rows = p.explanation.isEmpty() ? QStringList() : notebook::Rows(p.explanation, kNoteColumns);
  ctrl(QStringLiteral("msg")).caption.clear();
  showReview();
  // mine_ and right_ were replaced directly, so their canvases are repainted by hand.
  canvasChanged(QStringLiteral("mine"));
  canvasChanged(QStringLiteral("right"));
}

void NotebookWindow::showReview() {
  const bool any = current_ >= 0;
  setShown({std::begin(kReviewControls), std::end(kReviewControls)}, any);
  // After showing the group, mineText and the explanation heading are hidden again when they have
  // nothing to say.
  if (any) ctrl(QStringLiteral("mineText")).visible = !ctrl(QStringLiteral("mineText")).caption.isEmpty();
  if (any) ctrl(QStringLiteral("Label5")).visible = !ctrl(QStringLiteral("note")).rows.isEmpty();
  notify();
}

void NotebookWindow::startRetry() {
  // Retrying needs a chosen entry.
  if (current_ < 0) return;
  retry_ = true;
  setShown({std::begin(kReviewControls), std::end(kReviewControls)}, false);
  setShown({"Label6", "kaitouw", "msg", "Command3"}, true);
  ctrl(QStringLiteral("Command1")).visible = false;
  int keys = 0;
  const KeypadKey* k = KeypadKeys(&keys);
  // The keypad is shown key by key, from the same table the constructor used.
  for (int i = 0; i < keys; ++i) ctrl(QString::fromLatin1(k[i].name)).visible = true;
  ctrl(QStringLiteral("msg")).caption = QStringLiteral("時間はいくらでもあるよ。\nゆっくり考えよう。");
  ctrl(QStringLiteral("msg")).foreColor = kInk;
  Game& s = painter_.game();
  // Whatever was being typed is ended and dropped, the box cleared, and an empty code sent, the
  // same order judge uses to ready the box for the next answer.
  TypesetCode(s, glyph::kLineEnd, kAnswerTarget);
  ClearTypesetCanvas(s, kAnswerTarget);
  TypesetCode(s, QChar(), kAnswerTarget);
  // Focus moves to the Enter key so a press of it judges the answer.
  focus = QStringLiteral("enter");
  notify();
}

void NotebookWindow::stopRetry() {
  retry_ = false;
  Game& s = painter_.game();
  TypesetCode(s, glyph::kLineEnd, kAnswerTarget);
  ClearTypesetCanvas(s, kAnswerTarget);
  setShown({"Label6", "kaitouw", "msg", "Command3"}, false);
  int keys = 0;
  const KeypadKey* k = KeypadKeys(&keys);
  for (int i = 0; i < keys; ++i) ctrl(QString::fromLatin1(k[i].name)).visible = false;
  // Command1 comes back only when a problem is chosen, so the empty notebook never offers a retry.
  ctrl(QStringLiteral("Command1")).visible = current_ >= 0;
  if (current_ >= 0) focus = QStringLiteral("Command1");
  showReview();
}

void NotebookWindow::type(QChar code) {
  // Ignored outside a retry; the line end only comes through judge, and codes that are not glyphs
  // are dropped.
  if (!retry_ || code == glyph::kLineEnd || !IsGlyphCode(code)) return;
  TypesetCode(painter_.game(), code, kAnswerTarget);
}

void NotebookWindow::judge() {
  if (!retry_ || current_ < 0) return;
  notebook::Entry& e = entries_[current_];
  const notebook::Problem& p = files_.get(e.level, e.group, e.problem);
  Game& s = painter_.game();
  // Ending the line returns everything typed; with nothing typed it is just the line-end code,
  // tested below.
  const QString typed = TypesetCode(s, glyph::kLineEnd, kAnswerTarget);
  Control& msg = ctrl(QStringLiteral("msg"));
  msg.foreColor = kRed;
  int found = 0;
  // Answer tables are used from index 1, and at most 10 places are read even if the file claims
  // more.
  const int places = qBound(0, p.record.answersRead, 10);
  // The first exact match wins; found stays 0 when none matches.
  for (int i = 1; i <= places && !found; ++i)
    if (p.record.answerTexts[i] == typed) found = i;
  if (typed == QString(glyph::kLineEnd)) {
    msg.foreColor = kInk;
    msg.caption = QStringLiteral("答えを入れてから Enter を押そう。");
  } else if (found && p.record.answerValues[found] == -1) {
    PlayEffect(g_, QStringLiteral("3"));
    // With a recorder, its clock is used so that scripted runs get the script's time; otherwise
    // the wall clock.
    const QDateTime now = g_.recorder ? g_.recorder->dateTime() : QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec());
    notebook::Review r{e.level, e.group, e.problem, now};
    // The review is added to a copy, so reviews_ and the entry change only once the notes file has
    // been written.
    std::vector<notebook::Review> reviews = reviews_;
    notebook::AddReview(reviews, r);
    QString error;
    // An empty note path counts as a failed write.
    if (notePath_.isEmpty() || !notebook::WriteNotes(notePath_, reviews, &error)) {
      // The answer was right all the same; only the mark could not be kept.
      stopRetry();
      ctrl(QStringLiteral("mark")).caption = QStringLiteral("正解！");
      notify();
      if (g_.dialogs)
        g_.dialogs->messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), QStringLiteral("正解です。でも、ノートに復習ずみと書きこめませんでした。\n") +
                                                                   QDir::toNativeSeparators(notePath_) + QStringLiteral("\n") + error);
      return;
    }
    // Memory now matches the file: the entry becomes done and fillList shows it with ◎.
    reviews_ = reviews;
    e.reviewed = now;
    stopRetry();
    fillList();
    ctrl(QStringLiteral("mark")).caption = QStringLiteral("正解！ 復習ずみ");
    notify();
    // The right-answer path returns before the code below, since stopRetry has already cleared the
    // box.
    return;
  } else if (found) {
    PlayEffect(g_, QStringLiteral("1"));
    msg.caption = QStringLiteral("ちがうよ。") + ReplaceHeroMark(g_, p.record.answerMessages[found]);
  } else {
    // Right answers with text are collected so that a typed answer of equal value but another form
    // can be recognised.
    QStringList rights;
    for (int i = 1; i <= places; ++i)
      if (p.record.answerValues[i] == -1 && !p.record.answerTexts[i].isEmpty()) rights << p.record.answerTexts[i];
    if (valuejudge::SameAsAny(typed, rights)) {
      // The value is right; the form is not the one asked for: the battle's hint, no mark.
      PlayEffect(g_, QStringLiteral("25"));
      msg.foreColor = kInk;
      msg.caption = QStringLiteral("値は合っているよ。でも形がちがう。\n") + valuejudge::FormHint(typed, rights);
    } else {
      PlayEffect(g_, QStringLiteral("24"));
      msg.caption = QStringLiteral("ちがうようだ。\nもう一度考えてみよう。");
    }
  }
  // After any answer that is not right, the box is cleared and readied for the next try, keeping
  // the message.
  ClearTypesetCanvas(s, kAnswerTarget);
  TypesetCode(s, QChar(), kAnswerTarget);
  focus = QStringLiteral("enter");
  notify();
}

void NotebookWindow::onClick(const QString& control, int index) {
  const Control* c = find(control);
  // Unknown, hidden or disabled controls do nothing.
  if (!c || !c->visible || !c->enabled) return;
  if (control == QLatin1String("List1")) {
    // Clicking the chosen row again does nothing, except during a retry, where it ends the retry
    // and redraws the entry.
    if (index >= 0 && index < int(entries_.size()) && (index != current_ || retry_)) select(index);
    return;
  }
  if (control == QLatin1String("Command1")) return startRetry();
  if (control == QLatin1String("Command3")) return stopRetry();
  if (control == QLatin1String("Command2")) {
    close();
    return;
  }
  if (control == QLatin1String("enter")) return judge();
  int keys = 0;
  const KeypadKey* k = KeypadKeys(&keys);
  // Any other control is looked up in the keypad table; a key types its code and hands focus back
  // to Enter.
  for (int i = 0; i < keys; ++i)
    if (control == QLatin1String(k[i].name)) {
      type(QChar(k[i].code));
      focus = QStringLiteral("enter");
      notify();
      return;
    }
}

bool NotebookWindow::onKeyDown(int keyCode, int shift) {
  (void)shift;
  if (retry_) {
    // While retrying, Enter judges, Backspace erases, Escape ends the retry and Space is
    // swallowed; other keys return false.
    switch (keyCode) {
      case 13: judge(); return true;
      case 8: type(glyph::kBackspace); return true;
      case 27: stopRetry(); return true;
      case 32: return true;  // types nothing, and must not press the focused key
      default: return false;
    }
  }
  switch (keyCode) {
    case 27:
      close();
      return true;
    // Outside a retry, Escape closes the window and the up and down arrows move through the list.
    case 38:
    case 40: {
      // Up and down choose in the list wherever the focus is.
      if (entries_.empty()) return true;
      // The move is bounded to the list, so up on entry 0 gives qBound(0, -1, n - 1) = 0 and
      // nothing is reselected.
      const int next = qBound(0, current_ + (keyCode == 38 ? -1 : 1), int(entries_.size()) - 1);
      if (next != current_) select(next);
      return true;
    }
    default:
      return false;
  }
}

bool NotebookWindow::onKeyPress(QChar ch) {
  // Outside a retry typed characters are not taken.
  if (!retry_) return false;
  if (ch == QChar(13)) {
    judge();
    return true;
  }
  // Characters are turned into half-width codes; a half-width or ideographic space types nothing,
  // and every key is taken while retrying.
  const QChar code = HalfWidthCode(ch);
  if (code != u' ' && code != QChar(0x3000)) type(code);
  return true;
}

// A close from outside goes to UnloadAllOnClose, which ends the program for modes 0 and 3.
void NotebookWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void OpenNotebook(Game& g) {
  NotebookWindow w(g);
  // The window lives on the stack for the modal loop; without a dialogs adapter it is built and
  // dropped unseen.
  if (g.dialogs) g.dialogs->showModal(w);
}
