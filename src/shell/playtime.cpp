/*
 * Keeps a slot's total play time in a small text file beside it. StartPlayClock loads the stored
 * seconds and marks where the recorder's clock stood, PlayedMs adds the time since that mark, and
 * SavePlayTime writes the sum back in whole seconds.
 */
#include "shell/playtime.h"

#include <QSaveFile>
#include <algorithm>

#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/savefile.h"
#include "text/errors.h"
#include "text/gamefiles.h"

namespace {

// Without a recorder the clock stays at 0, so only the loaded total counts.
long long clockMs(const Game& g) { return g.recorder ? g.recorder->elapsedMs() : 0; }

// A total beyond a hundred years is no total: the file was not written by us.
constexpr long long kMostSeconds = 100LL * 366 * 24 * 3600;

}  // namespace

QString PlayTimePath(const Game& g, int slot) {
  QString dir = SlotFolder(g.st, QString::number(slot));
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return gamefiles::resolve(dir, QStringLiteral("PLAYTIME%1.DAT").arg(slot));
}

void StartPlayClock(Game& g, int slot, bool newGame) {
  g.playedBeforeMs = 0;
  g.playClockStartMs = clockMs(g);
  // The start mark is set before this return, so a new game or a slot outside 1..8 counts from now
  // with no earlier total.
  if (newGame || slot < 1 || slot > 8) return;
  try {
    const QByteArray text = gamefiles::readDataFile(PlayTimePath(g, slot)).trimmed();
    bool ok = false;
    const long long seconds = text.toLongLong(&ok);
    // A value that is not a number, is negative or exceeds kMostSeconds leaves the total at 0;
    // "3600" gives 3,600,000 ms.
    if (ok && seconds >= 0 && seconds <= kMostSeconds) g.playedBeforeMs = seconds * 1000;
  } catch (const DataError&) {
    // No total (a slot saved before the time was kept): the clock counts from now.
  }
}

// The max keeps a clock behind its start mark from lowering the total below what was loaded.
long long PlayedMs(const Game& g) { return g.playedBeforeMs + std::max(0LL, clockMs(g) - g.playClockStartMs); }

bool SavePlayTime(const Game& g, int slot, QString* error) {
  if (slot < 1 || slot > 8) return false;
  QSaveFile f(PlayTimePath(g, slot));
  // Fractions of a second are dropped: 61,999 ms is written as 61.
  const QByteArray text = QByteArray::number(PlayedMs(g) / 1000) + "\r\n";
  if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit()) return true;
  if (error) *error = f.errorString();
  return false;
}

QString PlayTimeText(long long ms) {
  // Under a minute still shows as 1分; 3,900,000 ms is 65 minutes, shown as 1時間05分.
  const long long minutes = std::max(1LL, ms / 60000);
  if (minutes < 60) return QStringLiteral("%1分").arg(minutes);
  return QStringLiteral("%1時間%2分").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}
