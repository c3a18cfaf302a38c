#include "world/gradeband.h"

#include <QDir>
#include <QRegularExpression>
#include <map>
#include <set>

#include "battle/problembank.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/solver.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

const char* const kGrades[8] = {"小5", "小6", "中1", "中2", "中3", "高1", "高2", "高3"};
const char* const kLevelNames[3] = {"初級", "中級", "上級"};
const char* const kTag = "#学年";

QString gradeList() {
  QStringList all;
  for (const char* g : kGrades) all << u8(g);
  return all.join(u' ');
}

struct Bank {
  QString path;
  GradeTag tag;
  bool read = false;  // the file could be read
};

// The banks of one level folder, read once each.
class Level {
 public:
  Level(const QString& appDir, int level) : appDir_(appDir), level_(level) {}
  const Bank& bank(const QString& group) {
    auto it = banks_.find(group);
    if (it != banks_.end()) return it->second;
    Bank b;
    b.path = gamefiles::resolve(appDir_, QStringLiteral("MON3%1/%2").arg(level_).arg(ProblemFileName(group)));
    try {
      b.tag = ReadGradeTag(cp932::decode(gamefiles::readDataFile(b.path)));
      b.read = true;
    } catch (const DataError&) {
      // a missing or unreadable bank is --check's matter elsewhere
    }
    return banks_.emplace(group, b).first->second;
  }

 private:
  QString appDir_;
  int level_;
  std::map<QString, Bank> banks_;
};

// Every MON file number a map of the folder names.
QStringList namedGroups(const QString& mapDir) {
  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  std::set<int> numbers;
  for (const QString& name : QDir(mapDir).entryList(QDir::Files)) {
    if (!kName.match(name).hasMatch()) continue;
    LoadedMap m;
    try {
      std::vector<DataError> ignored;
      ReadMapFile(mapDir + name, m, nullptr, &ignored);
    } catch (const DataError&) {
      continue;
    }
    for (int s = 1; s <= 4; ++s) {
      const QString g = m.mapMonsterGroups(s).trimmed();
      if (IsMonNumber(g)) numbers.insert(g.toInt());
    }
  }
  QStringList out;
  for (int n : numbers) out << QString::number(n);
  return out;
}

}  // namespace

int GradeRank(const QString& grade) {
  for (int i = 0; i < 8; ++i)
    if (grade == u8(kGrades[i])) return i;
  return -1;
}

QString GradeName(int rank) { return rank >= 0 && rank < 8 ? u8(kGrades[rank]) : QStringLiteral("?"); }

GradeTag ReadGradeTag(const QString& text) {
  GradeTag tag;
  const QStringList lines = text.split(u'\n');
  bool inRecords = false;
  int count = 0;
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'm') || line.startsWith(u'M')) inRecords = true;
    if (!line.startsWith(u8(kTag))) continue;
    const QString value = line.mid(QString(u8(kTag)).size()).trimmed();
    if (inRecords) {
      if (tag.fault.isEmpty()) tag.fault = u8("%1 行目の学年の行は最初の問題より前に置きます").arg(i + 1);
      continue;
    }
    if (++count == 1) {
      tag.line = i + 1;
      tag.rank = GradeRank(value);
      if (tag.rank < 0) tag.fault = u8("学年 \"%1\" は %2 のどれでもありません").arg(value, gradeList());
    } else if (count == 2) {
      tag.fault = u8("学年の行が二つあります (%1 行目と %2 行目)").arg(tag.line).arg(i + 1);
    }
  }
  if (!tag.fault.isEmpty()) tag.rank = -1;
  return tag;
}

std::vector<RouteMapGroups> RouteGroups(const QString& gameFolder, const std::vector<int>& routeMaps, int masterMapId) {
  Game g;
  SetDirectories(g, gameFolder);
  std::vector<RouteMapGroups> out;
  for (int id : routeMaps) {
    LoadedMap m;
    try {
      std::vector<DataError> ignored;
      ReadMapFile(gamefiles::resolve(g.st.mapDir, QStringLiteral("MAP%1.DAT").arg(id)), m, nullptr, &ignored);
    } catch (const DataError&) {
      continue;
    }
    RouteMapGroups r{id, m.mapTitle, {}};
    auto add = [&r](const QString& group) {
      if (IsMonNumber(group) && !r.groups.contains(group)) r.groups << group;
    };
    // A random monster comes from the slots the cells' encounter levels reach, a monster chest
    // from any of the four: every group the map names can be met there.
    if (m.mapEncounters == 1)
      for (int s = 1; s <= 4; ++s) add(m.mapMonsterGroups(s).trimmed());
    if (id == masterMapId) add(m.mapMonsterGroups(4).trimmed());
    if (!r.groups.isEmpty()) out.push_back(r);
  }
  return out;
}

GradeOrder CheckGradeOrder(const QString& gameFolder, const std::vector<RouteMapGroups>& mapGroups) {
  Game g;
  SetDirectories(g, gameFolder);
  GradeOrder out;
  const QStringList named = namedGroups(g.st.mapDir);
  QStringList bands[3];
  for (int lv = 1; lv <= 3; ++lv) {
    Level level(g.st.appDir, lv);
    // Tags are required in a level once one of its banks carries one.
    bool tagged = false;
    for (const QString& group : named) tagged = tagged || level.bank(group).tag.line > 0;
    if (tagged) {
      for (const QString& group : named) {
        const Bank& b = level.bank(group);
        if (!b.read) continue;
        if (b.tag.line == 0 && b.tag.fault.isEmpty())
          out.faults.emplace_back(b.path, 1, u8("学年の行 \"%1 X\" がありません (X は %2)").arg(u8(kTag), gradeList()));
        else if (!b.tag.fault.isEmpty())
          out.faults.emplace_back(b.path, b.tag.line, b.tag.fault);
      }
    }

    // Along the route: every group first met on a map at least as high as all met before.
    std::set<QString> met;
    int highest = -1;
    QString highestGroup;
    int highestMap = 0;
    for (const RouteMapGroups& m : mapGroups) {
      int lo = 99, hi = -1;
      bool unknown = false;
      int newHighest = highest;
      QString newGroup = highestGroup;
      for (const QString& group : m.groups) {
        const Bank& b = level.bank(group);
        const int rank = b.tag.rank;
        if (rank < 0) unknown = true;
        else {
          lo = std::min(lo, rank);
          hi = std::max(hi, rank);
        }
        if (met.count(group)) continue;
        if (rank >= 0 && highest >= 0 && rank < highest)
          out.faults.emplace_back(b.path, b.tag.line,
                                  u8("%1のグループ %2 (%3) は道順の MAP%4 で初めて出会いますが、その前に MAP%5 で %6 のグループ %7 に出会っています")
                                      .arg(u8(kLevelNames[lv - 1]), group, GradeName(rank))
                                      .arg(m.mapId)
                                      .arg(highestMap)
                                      .arg(GradeName(highest), highestGroup));
        if (rank > newHighest) {
          newHighest = rank;
          newGroup = group;
        }
      }
      for (const QString& group : m.groups) met.insert(group);
      if (newHighest > highest) highestMap = m.mapId;
      highest = newHighest;
      highestGroup = newGroup;
      QString band = hi < 0 ? QStringLiteral("?") : lo == hi ? GradeName(lo) : GradeName(lo) + u8("～") + GradeName(hi);
      if (unknown && hi >= 0) band += u8(" ?");
      bands[lv - 1] << band;
    }
  }
  for (size_t i = 0; i < mapGroups.size(); ++i) {
    const RouteMapGroups& m = mapGroups[i];
    out.lines << u8("MAP%1「%2」 グループ %3: 初級 %4 · 中級 %5 · 上級 %6")
                     .arg(m.mapId)
                     .arg(m.title, m.groups.join(u' '), bands[0].value(int(i)), bands[1].value(int(i)), bands[2].value(int(i)));
  }
  return out;
}

GradeOrder CheckGradeOrder(const QString& gameFolder, const WorldReport& world) {
  if (!world.completable || !world.routeShortest) return {};  // the order is the shortest route's
  return CheckGradeOrder(gameFolder, RouteGroups(gameFolder, world.routeMaps, world.masterMapId));
}
