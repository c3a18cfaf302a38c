/*
 * Scans a map directory for files named MAP<number>.DAT (any letter case) in sorted order, reads
 * each one, and appends a DataError to faults for each inn or store problem it finds. FOOD.DAT is
 * counted once before the scan, and a count of -1 turns off the food check for every map. Files
 * that fail to read are skipped. Faults that ReadMapFile collects go to a discarded list, so only
 * store and inn faults reach the caller.
 */
#include "events/shopcheck.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapcheck.h"
#include "world/mapfile.h"

namespace {

// Records of FOOD.DAT, -1 when it cannot be read (the table check reports it).
int foodRecords(const QString& dataDir) {
  // The lambda reads one record's fields, a text and two 16-bit numbers, and CountTableRecords
  // reports how many records that reading yields.
  return CountTableRecords(gamefiles::resolve(dataDir, QStringLiteral("FOOD.DAT")), [](TextRecordFile& f) {
    f.readText();
    f.readInt16();
    f.readInt16();
  });
}

QString withSlash(QString dir) {
  // An empty directory stays empty, so file names are then joined to nothing rather than to "/".
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return dir;
}

}  // namespace

void CheckStoresAndInns(const QString& mapDirIn, const QString& dataDir, std::vector<DataError>& faults) {
  const QString mapDir = withSlash(mapDirIn);
  const int foods = foodRecords(withSlash(dataDir));
  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kPrice(QStringLiteral("^[0-9]{1,3}$"));
  QStringList names = QDir(mapDir).entryList(QDir::Files);
  // Sorting fixes the order of the reported faults; the sort is by text, so MAP10.DAT comes before
  // MAP2.DAT.
  std::sort(names.begin(), names.end());
  for (const QString& name : names) {
    if (!kName.match(name).hasMatch()) continue;
    const QString path = mapDir + name;
    LoadedMap m;
    MapFileLines at;
    std::vector<DataError> ignored;
    try {
      ReadMapFile(path, m, &at, &ignored);
    } catch (const DataError&) {
      continue;
    }
    bool hasStore = false;
    int storeLine = 0;
    // Only the first four counted entries are examined. An inn is allowed only at index 0, and of
    // several code-2 entries only the first one's header line is kept for the report.
    for (size_t i = 0; i < at.counted.size() && i < 4; ++i) {
      const MapFileLines::Entry& e = at.counted[i];
      const long long code = NumericValue(e.code);
      if (code == 1) {
        // i + 1 turns the index into a 1-based person number, so an inn at index 2 is reported as
        // person 3.
        if (i != 0)
          faults.emplace_back(path, e.header,
                              QStringLiteral("宿屋 (コード 1) は人物 %1 です。宿屋は最初の人物でなければなりません").arg(i + 1));
      } else if (code == 2) {
        if (!hasStore) storeLine = e.header;
        hasStore = true;
      }
    }
    // The price is read from entry 1; an inn elsewhere is reported above.
    if (!at.counted.empty() && NumericValue(at.counted[0].code) == 1) {
      // Text 2 of entry 1 is the price. After trimming it must be one to three digits, so " 80 "
      // passes while "1000" or "-5" fails; the message quotes the untrimmed text.
      const QString price = m.eventTexts(2, 1);
      if (!kPrice.match(price.trimmed()).hasMatch())
        faults.emplace_back(path, at.counted[0].header,
                            QStringLiteral("宿代 \"%1\" が 0 から 999 の整数ではありません").arg(price));
    }
    if (hasStore && foods >= 0) {
      // The foods are always on the second header (after the inn's header and path), whichever
      // entry the clerk is.
      const int line = at.chests[6] > 0 ? at.chests[6] + 3 : storeLine;
      for (int i = 1; i <= 8; ++i) {
        const int id = m.shopFoods(i);
        // With 20 food records, ids 0 through 20 pass and an id of 21 is reported; each of the
        // eight slots is checked and reported on its own.
        if (id < 0 || id > foods)  // 0 is no food: an empty line
          faults.emplace_back(path, line,
                              QStringLiteral("コンビニの %1 番目の食べ物 %2 が FOOD.DAT (%3 件) にありません").arg(i).arg(id).arg(foods));
      }
    }
  }
}
