#include "events/eventcheck.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "events/treasure.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "text/textutil.h"
#include "world/mapfile.h"

namespace {

struct Names {
  const Table<QString, 31>& items;
  bool known = false;  // ITEM.DAT could be read
  bool isItem(long long id) const { return !known || (id >= 1 && id <= 31 && !items(int(id)).isEmpty()); }
};

void checkTrade(const QString& t1, const QString& t2, const Names& names, const std::function<void(const QString&)>& fault) {
  const TradeTexts t = ReadTradeTexts(t1, t2);
  for (const QString& f : TradeFaults(t)) fault(f);
  if (!t.twoSlashes) return;
  if (t.asked >= 21 && t.asked <= 26)
    fault(QStringLiteral("求めるもの %1 は紋章です: 紋章は鞄に入らないので、渡すことができません").arg(t.asked));
  else if (t.asked >= 1 && t.asked < 30 && !names.isItem(t.asked))
    fault(QStringLiteral("求める品 %1 は ITEM.DAT にありません").arg(t.asked));
  if (t.offered >= 1 && t.offered < 30 && !names.isItem(t.offered))
    fault(QStringLiteral("渡す品 %1 は ITEM.DAT にありません").arg(t.offered));
  // ITEM.DAT may name items 30 and 31, but a trade reads 31 as gold and 30 as nothing.
  if ((t.offered == 30 || t.offered == 31) && names.known && !names.items(int(t.offered)).isEmpty())
    fault(QStringLiteral("渡すもの %1 は ITEM.DAT の品物「%2」ですが、取り引きでは%3: この品物を渡せるのは宝箱だけです (取り引きで渡せる品物は 29 まで)")
              .arg(t.offered)
              .arg(names.items(int(t.offered)))
              .arg(t.offered == 31 ? QStringLiteral("お金 31G になります") : QStringLiteral("何も渡されません")));
}

void checkSpeech(const QString& t1, const QString& t2, const Names& names, const std::function<void(const QString&)>& fault) {
  if (t1.startsWith(u'/')) {
    const QStringList parts = t1.mid(1).split(u'/');
    if (parts.size() < 3) {
      fault(QStringLiteral("条件つきの言葉に \"/\" が三つありません（/条件/持ち物/言葉）"));
      return;
    }
    const long long a = NumericValue(parts[0]), b = NumericValue(parts[1]);
    if (a < 0) fault(QStringLiteral("条件 %1 が正しくありません").arg(a));
    else if (a >= 1 && a <= 30 && !names.isItem(a)) fault(QStringLiteral("条件の品 %1 は ITEM.DAT にありません").arg(a));
    if (b < 0 || b > 31 || (b >= 1 && !names.isItem(b)))
      fault(QStringLiteral("持ち物 %1 は ITEM.DAT にありません").arg(b));
    if (!parts.mid(2).join(u'/').contains(u'+'))
      fault(QStringLiteral("条件が満たされないときの言葉に \"+\" がありません（1 行目+2 行目）"));
    if (!t2.contains(u'+')) fault(QStringLiteral("条件が満たされたときの言葉に \"+\" がありません（1 行目+2 行目）"));
  } else if (t1.startsWith(u'?')) {
    if (!t2.contains(u'+')) fault(QStringLiteral("問いかけの答えに \"+\" がありません（はいの答え+いいえの答え）"));
  }
}

}  // namespace

void CheckEvents(const QString& gameFolder, CheckReport& report) {
  Game g;
  SetDirectories(g, gameFolder);
  CheckReport tables;  // faults of the tables themselves are reported by the shell's check
  LoadStaticData(g, &tables);
  Names names{g.st.itemNames};
  for (int i = 1; i <= 31; ++i) names.known = names.known || !g.st.itemNames(i).isEmpty();

  // The new game's chests: a problem monster needs all four monster groups of its map.
  Game chests;
  chests.st = g.st;
  try {
    LoadSlot(chests, QStringLiteral("0"));
  } catch (const DataError&) {
    chests.st.treasureCount = 0;  // reported by the shell's check
  }

  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  QStringList files = QDir(g.st.mapDir).entryList(QDir::Files);
  std::sort(files.begin(), files.end());
  QHash<int, QString> chestPlaces;  // chest number -> "MAPnnn.DAT:line" where it was first met
  for (const QString& file : files) {
    if (!kName.match(file).hasMatch()) continue;
    const QString path = g.st.mapDir + file;
    LoadedMap m;
    MapFileLines at;
    std::vector<DataError> layout;  // reported by the map checker
    try {
      ReadMapFile(path, m, &at, &layout);
    } catch (const DataError&) {
      continue;
    }

    for (int i = 1; i <= 6; ++i) {
      const int t = at.chestIndex[i];
      if (t < 1 || (at.chestCol[i] == 0 && at.chestRow[i] == 0)) continue;
      const QString here = QStringLiteral("%1:%2").arg(file).arg(at.chests[i]);
      if (t <= 100 && t <= chests.st.treasureCount && chests.st.treasureKind(t) == 9) {
        for (int slot = 1; slot <= 4; ++slot) {
          const long long group = NumericValue(m.mapMonsterGroups(slot));
          if (group < 1 || group > 64) {
            report.add(path, at.chests[i],
                       QStringLiteral("宝箱 %1 は問題モンスターですが、この地図のモンスターの組 %2 の番号 \"%3\" が 1..64 ではありません")
                           .arg(t).arg(slot).arg(m.mapMonsterGroups(slot)));
            break;
          }
        }
      }
      if (chestPlaces.contains(t))
        report.add(path, at.chests[i], QStringLiteral("宝箱 %1 は %2 にも置かれています（開けると両方が空になります）").arg(t).arg(chestPlaces.value(t)));
      else
        chestPlaces.insert(t, here);
    }

    for (int row = 1; row <= 12; ++row) {
      for (int col = 1; col <= 20; ++col) {
        const QString& code = m.mapTiles(col, row);
        const long long tile = NumericValue(code);
        if (tile < 31 || tile > 35) continue;
        if (NumericValue(code.right(1)) != tile - 30)
          report.add(path, at.cells[row],
                     QStringLiteral("扉のマス (%1, %2) の \"%3\" は最後の文字が扉の種類 %4 ではありません").arg(col).arg(row).arg(code).arg(tile - 30));
      }
    }

    for (size_t i = 0; i < at.counted.size() && i < 4; ++i) {
      const MapFileLines::Entry& e = at.counted[i];
      const int k = int(i) + 1;
      const long long v = NumericValue(e.code);
      auto fault = [&](const QString& message) { report.add(path, e.header, message); };
      if (v > 10) checkTrade(m.eventTexts(1, k), m.eventTexts(2, k), names, fault);
      else if (v != 1 && v != 2 && v != 8) checkSpeech(m.eventTexts(1, k), m.eventTexts(2, k), names, fault);
    }
  }
}
