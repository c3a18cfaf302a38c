/*
 * Reads the last master's texts and ending records, runs the final challenge of problems 6..10
 * from bank slot 4, and builds the closing screen. RunFinalChallenge reads and checks everything
 * first, and any fault ends it in a message box before a word is said. It then alternates lines
 * from lastmesg.txt with battles through FightMonster, and stops as soon as a defeat has sent the
 * hero home. A win rewrites the item bag and the ending texts, sets finalChallengeWon and raises
 * g.closingDue. CheckChallengeTexts runs both readers only to collect their faults.
 */
#include "battle/finale.h"

#include <QFile>
#include <QPainter>

#include "battle/battle.h"
#include "battle/problembank.h"
#include "events/door.h"
#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/notebook.h"
#include "shell/playtime.h"
#include "shell/quit.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapstatus.h"

namespace {

// lastmesg.txt must hold 9 to 14 texts, and MESSAGE.DAT at least 4 pairs, of which only the first
// 4 are used.
constexpr int kFewestTexts = 9, kMostTexts = 14, kEndingRecords = 4;

// The file as records; blank lines after the last record are not a fault.
TextRecordFile openTexts(const QString& dataDir, const QString& name) {
  const QString path = gamefiles::resolve(dataDir, name);
  QString text = cp932::decode(gamefiles::readDataFile(path, QStringLiteral("ファイルがありません")));
  // Trimming trailing whitespace makes atVeryEnd true right after the last record, so a final
  // blank line does not begin one more record.
  while (!text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'\t'))
    text.chop(1);
  return TextRecordFile(path, text);
}

void showFault(Game& g, const DataError& e) {
  if (g.dialogs) g.dialogs->messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), e.toString());
}

}  // namespace

// A 15th text fails as it starts; too few fail at the line where the last read began, so the
// message points near the file's end.
QStringList ReadChallengeTexts(const QString& dataDir) {
  TextRecordFile f = openTexts(dataDir, QStringLiteral("lastmesg.txt"));
  QStringList texts;
  int lastLine = 1;
  while (!f.atVeryEnd()) {
    if (texts.size() == kMostTexts)
      f.fail(QStringLiteral("文が %1 個を超えています (9 から 14 個まで)").arg(kMostTexts));
    lastLine = f.line();
    texts << f.readText();
  }
  if (texts.size() < kFewestTexts)
    f.failAt(lastLine, QStringLiteral("文が %1 個しかありません (9 から 14 個まで)").arg(texts.size()));
  return texts;
}

// Each record is two texts read in a row; fewer than four records fail at the last record's line,
// and more are accepted.
std::vector<EndingText> ReadEndingTexts(const QString& dataDir) {
  TextRecordFile f = openTexts(dataDir, QStringLiteral("MESSAGE.DAT"));
  std::vector<EndingText> records;
  int lastLine = 1;
  while (!f.atVeryEnd()) {
    lastLine = f.line();
    EndingText t;
    t.first = f.readText();
    t.second = f.readText();
    records.push_back(t);
  }
  if (records.size() < size_t(kEndingRecords))
    f.failAt(lastLine, QStringLiteral("記録が %1 件しかありません (%2 件必要)").arg(records.size()).arg(kEndingRecords));
  return records;
}

// Each reader has its own try, so a fault in lastmesg.txt does not hide one in MESSAGE.DAT; the
// texts read are discarded.
void CheckChallengeTexts(const QString& dataDir, std::vector<DataError>& faults) {
  try {
    ReadChallengeTexts(dataDir);
  } catch (const DataError& e) {
    faults.push_back(e);
  }
  try {
    ReadEndingTexts(dataDir);
  } catch (const DataError& e) {
    faults.push_back(e);
  }
}

void RunFinalChallenge(Game& g) {
  GameState& st = g.st;
  QStringList lines;
  std::vector<EndingText> endings;
  // Everything the challenge reads is read first: a fault stops it before the master speaks.
  try {
    lines = ReadChallengeTexts(st.dataDir);
    endings = ReadEndingTexts(st.dataDir);
    // Slot 4 is reloaded only when it holds other groups than the map names, so a bank already
    // loaded is not read again.
    if (st.loadedGroups(4) != st.mapMonsterGroups(4)) {
      st.loadedGroups(4) = st.mapMonsterGroups(4);
      LoadProblemBank(g, 4);
    }
    // Problems 6..10 are fought, so a bank with fewer than 10 stops the challenge; the path is
    // built as the bank's own, adding a '/' to a directory lacking one.
    if (st.problemCount(4) < 10) {
      QString dir = st.problemDir;
      if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
      const QString path = gamefiles::resolve(dir, ProblemFileName(st.loadedGroups(4)));
      st.loadedGroups(4).clear();  // read again next time, perhaps mended
      throw DataError(path, 0,
                      QStringLiteral("問題が %1 問しかありません（最後の試練には 6 から 10 番の問題が要ります）")
                          .arg(st.problemCount(4)));
    }
  } catch (const DataError& e) {
    showFault(g, e);
    return;
  }
  for (QString& line : lines) line = ReplaceHeroMark(g, line);
  // Texts are used by position: 0 opens, 1..5 follow problems 6..10, 6 closes the battles,
  // 7..last-1 form one message of last-7 lines, and last follows the sound. With 9 texts last is
  // 8, so text 7 alone is a one-line message; with 14, texts 7..12 give six lines.
  const int last = int(lines.size()) - 1;

  st.MessageLines(1) = lines[0];
  ShowMessage(g, 1);
  st.battleGroup = 4;
  for (int p = 6; p <= 10; ++p) {
    {
      // The battle window and the problem's portrait know the master by this.
      struct Posing {
        Game& g;
        ~Posing() { g.finalProblem = 0; }
      } posing{g};
      // Posing resets finalProblem when the block ends, also if FightMonster leaves by an
      // exception, so no later battle is taken for the master's.
      g.finalProblem = p - 5;
      FightMonster(g, 4, p);
    }
    // A defeat has sent the hero home. He stands there already: the step that met the master
    // must not glide him from his old cell.
    if (st.mapNumber == NumericValue(st.homeMapId)) {
      st.prevCol = st.heroCol;
      st.prevRow = st.heroRow;
      return;
    }
    st.MessageLines(1) = lines[p - 5];
    ShowMessage(g, 1);
  }
  st.MessageLines(1) = lines[6];
  ShowMessage(g, 1);
  for (int i = 7; i <= last - 1; ++i) st.MessageLines(i - 6) = lines[i];
  ShowMessage(g, last - 7);
  PlayEffect(g, QStringLiteral("5"));
  st.MessageLines(1) = lines[last];
  UpdateMapStatus(g);
  ShowMessage(g, 1);
  // After the win the eight bag slots are overwritten with this fixed set, whatever they held.
  const int bag[8] = {4, 10, 11, 27, 28, 29, 30, 0};
  for (int i = 1; i <= 8; ++i) st.itemBag(i) = int16(bag[i - 1]);
  for (int k = 1; k <= kEndingRecords; ++k) {
    st.endingTexts(1, k) = endings[size_t(k - 1)].first;
    st.endingTexts(2, k) = endings[size_t(k - 1)].second;
  }
  st.finalChallengeWon = 1;
  // The closing screen comes when the step has ended here (after a level-up it brought), just
  // before the first town.
  g.closingDue = true;
}

namespace {

constexpr int kNavy = 0x800000;
constexpr int kGold = 0x38C0F0;
constexpr int kWhite = 0xFFFFFF;

// A centred label spanning the window with 120 twips left free on each side.
Control closingLabel(const char* name, const QString& text, int top, int height, double size, int colour) {
  Control c = MakeControl(name, ControlKind::Label, 120, top, ClosingWindow::kWidth - 240, height);
  c.caption = text;
  c.backColor = kNavy;
  c.foreColor = colour;
  c.fontSize = size;
  c.align = 2;
  return c;
}

}  // namespace

ClosingWindow::ClosingWindow(Game& g) : WindowModel(QStringLiteral("owariw")), g_(g) {
  const GameState& st = g.st;
  caption = QStringLiteral("おわり");
  width = kWidth;
  height = kHeight;
  backColor = kNavy;
  hasCloseBox = false;
  if (g.main) {
    left = g.main->left + (g.main->width - width) / 2;
    top = g.main->top + (g.main->height - height) / 2;
  }
  Control end = closingLabel("Label1", QStringLiteral("おわり"), 240, 900, 36, kGold);
  end.bold = true;
  add(end);

  // The six crests in a row, as the crest window draws them.
  crests_ = QImage(6 * 32 + 5 * 8, 32, QImage::Format_RGB32);
  crests_.fill(vbColor(kNavy));
  if (!g.sheets.crests.isNull()) {
    QPainter p(&crests_);
    for (int i = 1; i <= 6; ++i) {
      // Crest i is drawn at x = (i - 1) * 40, which leaves 8 pixels between crests in the
      // 232-pixel row; CrestSheetCell picks its 32-pixel cell in the sheet.
      p.drawImage(QPoint((i - 1) * 40, 0), g.sheets.crests, QRect(32 * CrestSheetCell(st.crests(i)), 0, 32, 32));
    }
  }
  // The canvas is sized at 15 twips a pixel, so the 232-pixel row takes 3480 twips and is centred
  // by half the remainder.
  const int crestsWidth = crests_.width() * 15;
  Control row = MakeControl("crests", ControlKind::Canvas, (kWidth - crestsWidth) / 2, 1260, crestsWidth, 480);
  row.backColor = kNavy;
  row.screen = &crests_;
  row.backing = &crests_;
  add(row);

  add(closingLabel("name", st.heroName, 1920, 420, 16, kWhite));
  // The problem level played and the hero's level.
  add(closingLabel("level", QStringLiteral("%1　レベル %2").arg(notebook::LevelName(notebook::CurrentLevel(g))).arg(st.heroLevel), 2400, 360, 14, kWhite));
  add(closingLabel("time", QStringLiteral("遊んだ時間 %1").arg(PlayTimeText(PlayedMs(g))), 2820, 360, 14, kWhite));

  Control push = MakeControl("Command1", ControlKind::Button, (kWidth - 975) / 2, 3480, 975, 450);
  push.caption = QStringLiteral("PUSH");
  push.isDefault = true;
  add(push);
  focus = QStringLiteral("Command1");
}

void ClosingWindow::onClick(const QString& control, int) {
  if (control == QLatin1String("Command1")) close();
}

void ClosingWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

// The window lives on this function's stack, so it exists only for the modal showing; without
// dialogs nothing is shown.
void ShowClosingScreen(Game& g) {
  ClosingWindow w(g);
  if (g.dialogs) g.dialogs->showModal(w);
}
