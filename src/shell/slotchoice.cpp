/*
 * Keeps each slot's last problem level and frequency in one file in the folder slot 1 uses (the
 * save folder when one is set). ReadSlotChoices parses that file into a nine-entry array indexed
 * by slot. RememberSlotChoice reads the array, replaces the selected slot's entry and writes all
 * eight lines back.
 */
#include "shell/slotchoice.h"

#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "shell/check.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "text/gamefiles.h"

namespace {

const QString kFileName = QStringLiteral("SLOTLEVELS.DAT");

}  // namespace

QString SlotChoiceFile(const GameState& st) { return gamefiles::resolve(SlotFolder(st, QStringLiteral("1")), kFileName); }

std::array<SlotChoice, 9> ReadSlotChoices(const GameState& st, CheckReport* report) {
  std::array<SlotChoice, 9> out{};
  const QString path = SlotChoiceFile(st);
  // A missing file is no fault: every slot stays at 0,0.
  if (!gamefiles::exists(SlotFolder(st, QStringLiteral("1")), kFileName)) return out;
  QByteArray bytes;
  try {
    bytes = gamefiles::readDataFile(path);
  } catch (const DataError& e) {
    if (report) report->add(e);
    return out;
  }
  QStringList lines = QString::fromLatin1(bytes).split(u'\n');
  // Line i holds slot i + 1. Lines after the eighth are ignored, and an empty line leaves its slot
  // at 0,0.
  for (int i = 0; i < lines.size() && i < 8; ++i) {
    if (lines[i].endsWith(u'\r')) lines[i].chop(1);
    if (lines[i].isEmpty()) continue;
    const QStringList f = lines[i].split(u',');
    bool okLevel = false, okFrequency = false;
    SlotChoice c;
    if (f.size() == 2) {
      c.level = f[0].toInt(&okLevel);
      c.frequency = f[1].toInt(&okFrequency);
    }
    // Both fields must parse and form a known pair or exactly 0,0. For example "2,5" is kept,
    // while "4,5" or "2" is reported.
    if (okLevel && okFrequency && (c.known() || (c.level == 0 && c.frequency == 0))) {
      out[size_t(i + 1)] = c;
    } else if (report) {
      report->add(path, i + 1, QStringLiteral("「%1」は レベル,出題数（1..3,1..9 か 0,0）ではありません").arg(lines[i].left(40)));
    }
  }
  return out;
}

bool RememberSlotChoice(Game& g) {
  const int slot = g.st.selectedSlot;
  if (slot < 1 || slot > 8 || g.playedLevel == 0) return false;
  // This read has no report, so a line that fails to parse is written back as 0,0.
  std::array<SlotChoice, 9> all = ReadSlotChoices(g.st);
  all[size_t(slot)] = SlotChoice{g.playedLevel, g.playedFrequency};
  QByteArray text;
  for (int i = 1; i <= 8; ++i) text += QByteArray::number(all[size_t(i)].level) + ',' + QByteArray::number(all[size_t(i)].frequency) + "\r\n";
  // QSaveFile replaces the old file only on commit, so a failed write leaves the previous file as
  // it was.
  QSaveFile f(SlotChoiceFile(g.st));
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(SlotChoiceFile(g.st)), qPrintable(f.errorString()));
    return false;
  }
  return true;
}
