#include "world/mapcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "battle/problembank.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapfile.h"

namespace {

QString withSlash(QString dir) {
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return dir;
}

bool mapExists(const QString& mapDir, long long id) {
  return id > 0 && id <= 32767 && QFileInfo::exists(MapFilePath(mapDir, NumberText(id)));
}

}  // namespace

MapCheckTables ReadMapCheckTables(const QString& gameDir) {
  MapCheckTables t;
  const QString dir = withSlash(gameDir);
  try {
    t.tileFile = gamefiles::resolve(dir, QStringLiteral("GRA3/mapban.dat"));
    TextRecordFile f = TextRecordFile::open(t.tileFile);
    while (!f.atEnd()) t.tiles.insert(f.readInt16());
    t.haveTiles = true;
  } catch (const DataError&) {
  }
  t.spriteFile = gamefiles::resolve(dir, QStringLiteral("GRA3/ch1xy.dat"));
  t.spriteCount = CountTableRecords(t.spriteFile, [](TextRecordFile& f) {
    f.readInt16();
    f.readInt16();
  });
  t.treasureCount = CountTableRecords(gamefiles::resolve(dir, QStringLiteral("DATA3/TAKARA0.DAT")), [](TextRecordFile& f) {
    f.readInt16();
    f.readInt16();
    f.readInt16();
  });
  return t;
}

int CountTableRecords(const QString& path, const std::function<void(TextRecordFile&)>& readRecord) {
  try {
    TextRecordFile f = TextRecordFile::open(path);
    int n = 0;
    for (; !f.atEnd(); ++n) readRecord(f);
    return n;
  } catch (const DataError&) {
    return -1;
  }
}

void CheckMaps(const QString& mapDir, std::vector<DataError>& faults) {
  const QString abs = QDir(mapDir).absolutePath();
  CheckMaps(mapDir, ReadMapCheckTables(QFileInfo(abs).dir().path()), faults);
}

void CheckMaps(const QString& mapDirIn, const MapCheckTables& tables, std::vector<DataError>& faults) {
  const QString mapDir = withSlash(mapDirIn);
  if (tables.haveTiles && !tables.tiles.contains(98))
    faults.emplace_back(tables.tileFile, 0, QStringLiteral("空白のタイル 98 がありません"));
  if (tables.spriteCount >= 0 && tables.spriteCount < 14)
    faults.emplace_back(tables.spriteFile, 0,
                        QStringLiteral("主人公の絵 1..14 が足りません (%1 個)").arg(tables.spriteCount));

  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"),
                                        QRegularExpression::CaseInsensitiveOption);
  // Pipes and devices are listed too, so that they are reported rather than passed over.
  QStringList names = QDir(mapDir).entryList(QDir::Files | QDir::System);
  std::sort(names.begin(), names.end());
  for (const QString& name : names) {
    if (!kName.match(name).hasMatch()) continue;
    const QString path = mapDir + name;
    LoadedMap m;
    MapFileLines at;
    try {
      ReadMapFile(path, m, &at, &faults);
    } catch (const DataError& e) {
      faults.push_back(e);
      continue;
    }
    auto fault = [&](int line, const QString& message) { faults.emplace_back(path, line, message); };

    static const char* const kSides[4] = {"東", "西", "北", "南"};
    const int16 sides[4] = {m.eastMapId, m.westMapId, m.northMapId, m.southMapId};
    for (int i = 0; i < 4; ++i) {
      if (sides[i] < 0)
        fault(at.neighbours, QStringLiteral("%1の地図の番号 %2 が正しくありません").arg(QString::fromUtf8(kSides[i])).arg(sides[i]));
      else if (sides[i] > 0 && !mapExists(mapDir, sides[i]))
        fault(at.neighbours, QStringLiteral("%1の地図 MAP%2.DAT がありません").arg(QString::fromUtf8(kSides[i])).arg(sides[i]));
    }

    for (int i = 1; i <= 4; ++i) {
      const QString& group = m.mapMonsterGroups(i);
      // The number becomes a file name as it stands: digits only, 1..64.
      if ((m.mapEncounters == 1 || NumericValue(group) != 0) && !IsMonNumber(group))
        fault(at.monsters, QStringLiteral("モンスターの組 %1 の番号 \"%2\" が 1..64 ではありません").arg(i).arg(Excerpt(group)));
    }

    if (tables.haveTiles) {
      for (int row = 1; row <= 12; ++row) {
        QList<int> missing;
        for (int col = 1; col <= 20; ++col) {
          const int tile = int(NumericValue(m.mapTiles(col, row)));
          if (!tables.tiles.contains(tile) && !missing.contains(tile)) missing.append(tile);
        }
        for (int tile : missing)
          fault(at.cells[row], QStringLiteral("タイル番号 %1 が mapban.dat にありません").arg(tile));
      }
    }

    for (int w = 1; w <= 4; ++w) {
      if (at.warpCellCol[w] == 0 && at.warpCellRow[w] == 0) continue;
      const int target = m.warpMapId(w);
      if (target <= 0)
        fault(at.warps[w], QStringLiteral("ワープ先の地図の番号 %1 が正しくありません").arg(target));
      else if (!mapExists(mapDir, target))
        fault(at.warps[w], QStringLiteral("ワープ先の地図 MAP%1.DAT がありません").arg(target));
    }

    for (int i = 1; i <= 6; ++i) {
      const int t = at.chestIndex[i];
      if (t >= 1 && tables.treasureCount >= 0 && t > tables.treasureCount)
        fault(at.chests[i],
              QStringLiteral("宝箱 %1 が TAKARA0.DAT (%2 個) にありません").arg(t).arg(tables.treasureCount));
    }

    if (tables.spriteCount >= 0) {
      for (const MapFileLines::Entry& e : at.counted) {
        const long long c = NumericValue(e.code);
        const long long last = 2 * (c + 6) + 2;
        if (2 * (c + 6) + 1 < 1 || last > std::min(50, tables.spriteCount))
          fault(e.header, QStringLiteral("人物の番号 %1 の絵が ch1xy.dat にありません").arg(e.code));
      }
    }
  }
}

QStringList MonNumbersOfMaps(const QString& mapDir) {
  QStringList out;
  // Filtered here rather than by name filters, which build a regular expression on every call.
  const QStringList files = QDir(mapDir).entryList(QDir::Files, QDir::Name);
  for (const QString& name : files) {
    if (!name.endsWith(QLatin1String(".DAT"), Qt::CaseInsensitive)) continue;
    try {
      TextRecordFile f = TextRecordFile::open(mapDir + name);
      for (int i = 0; i < 4; ++i) f.readInt16();
      f.readText();
      f.readInt16();
      f.readInt16();
      f.readInt16();
      for (int slot = 1; slot <= 4; ++slot) {
        const QString group = f.readText().trimmed();
        if (NumericValue(group) != 0 && !out.contains(group)) out << group;
      }
    } catch (const DataError&) {
    }
  }
  return out;
}
