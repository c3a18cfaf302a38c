#include "shell/savefile.h"

#include <QSaveFile>

#include "shell/game.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapfile.h"

QString SlotFolder(const GameState& s, const QString& slotText) {
  return slotText == QLatin1String("0") || s.saveDir.isEmpty() ? s.dataDir : s.saveDir;
}

QString LoadSlot(Game& g, const QString& slotText) {
  GameState& s = g.st;
  QString name;
  {
    // Five lines, each holding exactly its fields, and nothing after them.
    auto f = TextRecordFile::open(gamefiles::resolve(SlotFolder(s, slotText), QStringLiteral("SAVE%1.DAT").arg(slotText)));
    name = f.readText();
    if (!NameStorable(name))
      f.failAt(1, QStringLiteral("名前 \"%1\" に名前に使えない文字があります (\" や制御文字)").arg(Excerpt(name)));
    s.heroLevel = f.readInt16();
    s.heroHp = f.readInt16();
    s.heroExp = f.readInt32();
    s.heroGold = f.readInt32();
    s.travelLevel = f.readInt16();
    s.travelMode = f.readInt16();
    f.endRecord();
    const int line2 = f.line();
    s.mapId = f.readText();
    s.heroCol = f.readInt32();
    s.heroRow = f.readInt32();
    s.homeMapId = f.readText();
    f.endRecord();
    const bool neverPlayed = name.isEmpty() && slotText != QLatin1String("0");
    if (!neverPlayed && (s.heroCol < 1 || s.heroCol > 20 || s.heroRow < 1 || s.heroRow > 12))
      f.failAt(line2, QStringLiteral("主人公の位置 (%1, %2) が地図の外です").arg(s.heroCol).arg(s.heroRow));
    for (const QString* id : {&s.mapId, &s.homeMapId}) {
      // A quote inside a field could not be written back (also in a slot never played).
      if ((!neverPlayed && !IsMapIdText(*id)) || id->contains(u'"'))
        f.failAt(line2, QStringLiteral("地図の番号 \"%1\" が正しくありません (1 から 32767 の数字で書きます)").arg(Excerpt(*id)));
    }
    for (int i = 1; i <= 8; ++i) s.foodBag(i) = f.readInt16();
    f.endRecord();
    for (int i = 1; i <= 8; ++i) s.itemBag(i) = f.readInt16();
    f.endRecord();
    const int line5 = f.line();
    for (int i = 1; i <= 6; ++i) s.crests(i) = f.readInt16();
    f.endRecord();
    if (!f.atEnd()) f.fail(QStringLiteral("5 行目のあとに余分な行があります"));
    if (!neverPlayed) {
      // Values no play can produce.
      if (s.heroLevel < 1 || s.heroLevel > 50)
        f.failAt(1, QStringLiteral("レベル %1 は 1..50 の外です").arg(s.heroLevel));
      const int maxHp = s.levelMaxHp(s.heroLevel);
      if (s.heroHp < 0 || (maxHp > 0 && s.heroHp > maxHp))
        f.failAt(1, QStringLiteral("体力 %1 はレベル %2 の 0..%3 の外です").arg(s.heroHp).arg(s.heroLevel).arg(maxHp));
      if (s.heroExp < 0 || s.heroGold < 0)
        f.failAt(1, QStringLiteral("経験値 %1 とゴールド %2 に負の数があります").arg(s.heroExp).arg(s.heroGold));
      for (int i = 1; i <= 6; ++i) {
        if (s.crests(i) != 0 && s.crests(i) != 20 + i)
          f.failAt(line5, QStringLiteral("紋章 %1 の値 %2 は 0 か %3 のはずです").arg(i).arg(s.crests(i)).arg(20 + i));
      }
    }
  }
  {
    auto f = TextRecordFile::open(gamefiles::resolve(SlotFolder(s, slotText), QStringLiteral("TAKARA%1.DAT").arg(slotText)));
    int i = 0;
    while (!f.atEnd()) {
      ++i;
      if (i > 100) f.fail(QStringLiteral("宝箱が多すぎます (最大 100 個)"));
      s.treasureKind(i) = f.readInt16();
      s.treasureContent(i) = f.readInt16();
      s.treasureState(i) = f.readInt16();
      f.endRecord();
    }
    s.treasureCount = static_cast<int16>(i);
  }
  return name;
}

namespace {

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

}  // namespace

bool SaveGame(Game& g, const QString& slotText, QString* error) {
  const GameState& s = g.st;
  TextRecordWriter save;
  save.text(s.heroName).number(s.heroLevel).number(s.heroHp).number(s.heroExp).number(s.heroGold)
      .number(s.travelLevel).number(s.travelMode).endRecord();
  save.text(s.mapId).number(s.heroCol).number(s.heroRow).text(s.homeMapId).endRecord();
  for (int i = 1; i <= 8; ++i) save.number(s.foodBag(i));
  save.endRecord();
  for (int i = 1; i <= 8; ++i) save.number(s.itemBag(i));
  save.endRecord();
  for (int i = 1; i <= 6; ++i) save.number(s.crests(i));
  save.endRecord();

  TextRecordWriter chests;
  for (int i = 1; i <= s.treasureCount && i <= 100; ++i)
    chests.number(s.treasureKind(i)).number(s.treasureContent(i)).number(s.treasureState(i)).endRecord();

  return writeAtomically(gamefiles::resolve(SlotFolder(s, slotText), QStringLiteral("SAVE%1.DAT").arg(slotText)), save.bytes(), error) &&
         writeAtomically(gamefiles::resolve(SlotFolder(s, slotText), QStringLiteral("TAKARA%1.DAT").arg(slotText)), chests.bytes(), error);
}

bool NameStorable(const QString& name) {
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;  // a control character breaks the file
  return !name.contains(u'"') && cp932::canEncode(name);
}
