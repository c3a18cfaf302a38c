#include "shell/savefile.h"

#include <QSaveFile>

#include "shell/game.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"

QString SlotFolder(const GameState& s, const QString& slotText) {
  return slotText == QLatin1String("0") || s.saveDir.isEmpty() ? s.dataDir : s.saveDir;
}

QString LoadSlot(Game& g, const QString& slotText) {
  GameState& s = g.st;
  QString name;
  {
    auto f = TextRecordFile::open(gamefiles::resolve(SlotFolder(s, slotText), QStringLiteral("SAVE%1.DAT").arg(slotText)));
    name = f.readText();
    s.heroLevel = f.readInt16();
    s.heroHp = f.readInt16();
    s.heroExp = f.readInt32();
    s.heroGold = f.readInt32();
    s.travelLevel = f.readInt16();
    s.travelMode = f.readInt16();
    const int line2 = f.line();
    s.mapId = f.readText();
    s.heroCol = f.readInt32();
    s.heroRow = f.readInt32();
    s.homeMapId = f.readText();
    if (s.heroCol < 1 || s.heroCol > 20 || s.heroRow < 1 || s.heroRow > 12)
      f.failAt(line2, QStringLiteral("主人公の位置 (%1, %2) が地図の外です").arg(s.heroCol).arg(s.heroRow));
    for (int i = 1; i <= 8; ++i) s.foodBag(i) = f.readInt16();
    for (int i = 1; i <= 8; ++i) s.itemBag(i) = f.readInt16();
    for (int i = 1; i <= 6; ++i) s.crests(i) = f.readInt16();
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

bool NameStorable(const QString& name) { return !name.contains(u'"') && cp932::canEncode(name); }
