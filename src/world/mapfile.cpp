/*
 * Reads MAP<id>.DAT record files into the loaded-map fields of the game state and moves the hero
 * from one map to the next. ReadMapFile parses a fixed order into a LoadedMap: neighbours, title,
 * exit cell, encounters and monster groups, twelve lines of twenty tiles, four warps, six chests,
 * then event entries to the end of the file. Faults go through Faults, either to a list or thrown.
 * LoadMapFile works on a copy and writes the state back only after a full read. LeaveAtEdge,
 * TakeArrival and RequireHeroOnMap place the hero, and EnterMap chains them with redraw, status
 * and music.
 */
#include "world/mapfile.h"

#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/windowmodel.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapstatus.h"
#include "world/render.h"

// Both directions walk the same macro list, so a field added to TALORIX_LOADED_MAP_FIELDS is
// copied both ways.
void LoadedMap::takeFrom(const GameState& st) {
#define TALORIX_MAP_TAKE(name) name = st.name;
  TALORIX_LOADED_MAP_FIELDS(TALORIX_MAP_TAKE)
#undef TALORIX_MAP_TAKE
}

void LoadedMap::giveTo(GameState& st) const {
#define TALORIX_MAP_GIVE(name) st.name = name;
  TALORIX_LOADED_MAP_FIELDS(TALORIX_MAP_GIVE)
#undef TALORIX_MAP_GIVE
}

// Only ASCII digits pass, so signs, spaces and path characters never reach a file name. For
// example, "05" and "32767" pass, while "", "123456" and "32768" fail.
bool IsMapIdText(const QString& id) {
  if (id.isEmpty() || id.size() > 5) return false;
  for (QChar c : id)
    if (c < u'0' || c > u'9') return false;
  return id.toInt() <= 32767;
}

QString MapFilePath(const QString& mapDir, const QString& id) {
  return gamefiles::resolve(mapDir, QStringLiteral("MAP") + id + QStringLiteral(".DAT"));
}

namespace {

// Map cells are 1-based: columns 1..20, rows 1..12.
constexpr int kCols = 20, kRows = 12;

bool onMap(int c, int r) { return c >= 1 && c <= kCols && r >= 1 && r <= kRows; }

// Collects faults that let reading go on, or throws them at once.
struct Faults {
  const QString& file;
  // A null sink makes every report throw, so the first fault ends the read.
  std::vector<DataError>* sink;
  void report(int line, const QString& message) const {
    DataError e(file, line, message);
    if (!sink) throw e;
    sink->push_back(e);
  }
};

struct Header {
  QString code;
  QString text1, text2;
};

// Index 0 is unused, and path steps are 1..8.
struct Path {
  int16 col[9] = {}, row[9] = {};
};

// Each step is a column followed by a row, eight times.
Path readPath(TextRecordFile& f) {
  Path p;
  for (int s = 1; s <= 8; ++s) {
    p.col[s] = f.readInt16();
    p.row[s] = f.readInt16();
  }
  return p;
}

}  // namespace

// `at` is the caller's line table or a local scratch one, so recording lines needs no null checks.
void ReadMapFile(const QString& path, LoadedMap& m, MapFileLines* lines, std::vector<DataError>* faults) {
  TextRecordFile f = TextRecordFile::open(path);
  const Faults fault{f.name(), faults};
  MapFileLines scratch;
  MapFileLines& at = lines ? *lines : scratch;

  // Stays -1 unless an entry with a nonzero code is counted below, so a map with no such entry
  // animates no event figures.
  m.eventSpritesOn = -1;

  at.neighbours = f.line();
  m.eastMapId = f.readInt16();
  m.westMapId = f.readInt16();
  m.northMapId = f.readInt16();
  m.southMapId = f.readInt16();
  m.mapTitle = f.readText();
  // An exit column of 0 means no exit cell, so only a nonzero exit is checked. LeaveAtEdge uses a
  // nonzero exit cell in place of the edge-crossing cell.
  const int exitLine = f.line();
  m.exitCol = f.readInt16();
  m.exitRow = f.readInt16();
  if (m.exitCol != 0 && !onMap(m.exitCol, m.exitRow))
    fault.report(exitLine, QStringLiteral("出口のマス (%1, %2) が地図の外です").arg(m.exitCol).arg(m.exitRow));
  at.monsters = f.line();
  m.mapEncounters = f.readInt16();
  for (int i = 1; i <= 4; ++i) m.mapMonsterGroups(i) = f.readText();

  // The first nineteen cells end at a comma, and the twentieth takes the rest of the line. For
  // example, "1,2,3" yields cells 1 and 2, then one fault reporting 2 commas at column 3, and
  // columns 3..20 left empty.
  for (int row = 1; row <= kRows; ++row) {
    const int lineNo = f.line();
    at.cells[row] = lineNo;
    QString rest = f.readLine();
    bool shortLine = false;
    for (int col = 1; col <= kCols; ++col) {
      QString cell;
      if (col < kCols) {
        const int comma = rest.indexOf(u',');
        if (comma < 0) {
          if (!shortLine)
            fault.report(lineNo, QStringLiteral("地図の %1 行目のカンマが足りません (%2 個、19 個必要)")
                                     .arg(row)
                                     .arg(col - 1));
          shortLine = true;
        } else {
          cell = rest.left(comma);
          rest = rest.mid(comma + 1);
        }
      } else if (!shortLine) {
        cell = rest;
      }
      m.mapTiles(col, row) = cell;
      // Every grid is zeroed cell by cell here, so warps, chests, events and the hero mark of the
      // previous map do not carry over.
      m.warpGrid(col, row) = 0;
      m.treasureGrid(col, row) = 0;
      m.eventGrid(col, row) = 0;
      m.heroGrid(col, row) = 0;
      const long long tile = NumericValue(cell);
      if (tile < 0 || tile > 120)
        fault.report(lineNo, QStringLiteral("タイル番号 %1 (%2 列目) が 0..120 の外です").arg(tile).arg(col));
    }
  }

  // Each warp record holds five numbers: cell, target map and arrival cell. The arrival cell is
  // checked only when the warp cell is on the map and the arrival column is nonzero.
  for (int w = 1; w <= 4; ++w) {
    at.warps[w] = f.line();
    const int16 c = f.readInt16(), r = f.readInt16(), target = f.readInt16();
    const int16 ac = f.readInt16(), ar = f.readInt16();
    at.warpCellCol[w] = c;
    at.warpCellRow[w] = r;
    if (!m.warpGrid.inRange(c, r)) {
      fault.report(at.warps[w], QStringLiteral("ワープのマス (%1, %2) が地図の外です").arg(c).arg(r));
    } else {
      m.warpGrid(c, r) = int16(w);
      if (onMap(c, r) && ac != 0 && !onMap(ac, ar))
        fault.report(at.warps[w], QStringLiteral("ワープの着くマス (%1, %2) が地図の外です").arg(ac).arg(ar));
    }
    // The target and arrival cell are stored even when the warp cell was out of range and left
    // unmarked.
    m.warpMapId(w) = target;
    m.warpCol(w) = ac;
    m.warpRow(w) = ar;
  }

  // Chest records hold a cell and a treasure index in 0..100. A record that breaks either rule is
  // reported and not placed.
  for (int i = 1; i <= 6; ++i) {
    at.chests[i] = f.line();
    const int16 c = f.readInt16(), r = f.readInt16(), t = f.readInt16();
    at.chestCol[i] = c;
    at.chestRow[i] = r;
    at.chestIndex[i] = t;
    if (!m.treasureGrid.inRange(c, r))
      fault.report(at.chests[i], QStringLiteral("宝箱のマス (%1, %2) が地図の外です").arg(c).arg(r));
    else if (t < 0 || t > 100)
      fault.report(at.chests[i], QStringLiteral("宝箱の番号 %1 が 0..100 の外です").arg(t));
    else
      m.treasureGrid(c, r) = t;
  }

  // Event entries: each header and path goes to entry k; k advances only past an entry whose
  // code is not 0, so the next one overwrites an entry of code 0. Four entries count at most.
  int k = 1;
  int headerLine = 0, pathLine = 0;
  QString code;
  // Entries beyond the fourth are not stored. With no header (the store entry), the two texts of
  // slot k keep their earlier values.
  auto store = [&](const Header* h, const Path& p) {
    if (k > 4) return;
    if (h) {
      m.eventTexts(1, k) = h->text1;
      m.eventTexts(2, k) = h->text2;
    }
    for (int s = 1; s <= 8; ++s) {
      m.eventPathCol(s, k) = p.col[s];
      m.eventPathRow(s, k) = p.row[s];
    }
  };
  // Every nonzero entry goes into at.counted, including a fifth, which is then reported and not
  // stored. The first off-map path step is reported once. The entry's code is stored anyway, but
  // its grid cell is marked only if all eight steps are on the map. For example, codes 3, 0, 5
  // fill slot 1, write slot 2 without counting it, then overwrite slot 2 and leave k at 3.
  auto count = [&](const Path& p) {
    if (NumericValue(code) == 0) return;
    MapFileLines::Entry e;
    e.header = headerLine;
    e.path = pathLine;
    e.code = code;
    for (int s = 1; s <= 8; ++s) {
      e.col[s] = p.col[s];
      e.row[s] = p.row[s];
    }
    at.counted.push_back(e);
    if (k > 4) {
      fault.report(headerLine, QStringLiteral("数える人物が５つ目です (人物は４つまで)"));
      return;
    }
    bool pathOk = true;
    for (int s = 1; s <= 8 && pathOk; ++s) {
      if (!onMap(p.col[s], p.row[s])) {
        fault.report(pathLine, QStringLiteral("人物 %1 の道の %2 歩目 (%3, %4) が地図の外です")
                                   .arg(k)
                                   .arg(s)
                                   .arg(p.col[s])
                                   .arg(p.row[s]));
        pathOk = false;
      }
    }
    m.eventCodes(k) = code;
    if (pathOk) m.eventGrid(p.col[1], p.row[1]) = int16(k);
    m.eventSpritesOn = 1;
    ++k;
  };
  // Sets headerLine and code as side effects, which count() reads for the entry just read.
  auto readHeader = [&]() {
    headerLine = f.line();
    Header h;
    h.code = f.readText();
    h.text1 = f.readText();
    h.text2 = f.readText();
    code = h.code;
    return h;
  };

  {
    const Header h = readHeader();
    pathLine = f.line();
    const Path p = readPath(f);
    store(&h, p);
    count(p);
  }
  // The store's header carries its eight foods in place of the two texts.
  headerLine = f.line();
  code = f.readText();
  for (int i = 1; i <= 8; ++i) m.shopFoods(i) = f.readInt16();
  pathLine = f.line();
  Path p = readPath(f);
  store(nullptr, p);
  // count() runs before the end test, so the last entry read, even the store entry itself, is
  // counted.
  for (;;) {
    count(p);
    if (f.atEnd()) break;
    const Header h = readHeader();
    pathLine = f.line();
    p = readPath(f);
    store(&h, p);
  }
}

// The id is checked before it becomes a path. Because reading works on a copy, a thrown DataError
// leaves the state untouched.
void LoadMapFile(Game& g, const QString& mapId) {
  if (!IsMapIdText(mapId))
    throw DataError(g.st.mapDir, 0, QStringLiteral("地図の番号 \"%1\" が正しくありません").arg(Excerpt(mapId)));
  LoadedMap m;
  m.takeFrom(g.st);
  ReadMapFile(MapFilePath(g.st.mapDir, mapId), m, nullptr, nullptr);
  m.giveTo(g.st);
}

// Clears the event codes and puts every event back at path step 1.
void ResetMapState(Game& g) {
  GameState& st = g.st;
  st.heroFrame = 1;
  st.footstepPhase = 1;
  st.bagAction = 1;
  for (int k = 1; k <= 4; ++k) {
    st.eventStep(k) = 1;
    st.eventCodes(k) = QString();
  }
}

// Columns are tested before rows, so a corner such as (0, 0) leaves west. For example, a hero at
// column 21 with eastMapId 7 gets mapId "7" at column 1. The caller must load that map.
int16 LeaveAtEdge(Game& g) {
  GameState& st = g.st;
  int16 id;
  int col = st.heroCol, row = st.heroRow;
  if (st.heroCol < 1) {
    id = st.westMapId;
    col = kCols;
  } else if (st.heroCol > kCols) {
    id = st.eastMapId;
    col = 1;
  } else if (st.heroRow < 1) {
    id = st.northMapId;
    row = kRows;
  } else if (st.heroRow > kRows) {
    id = st.southMapId;
    row = 1;
  } else {
    return -1;
  }
  if (id <= 0) {
    // No neighbour on this side: the edge holds like a wall.
    st.heroCol = qBound(1, int(st.heroCol), kCols);
    st.heroRow = qBound(1, int(st.heroRow), kRows);
    return -1;
  }
  st.heroCol = col;
  st.heroRow = row;
  st.mapId = NumberText(id);
  // exitCol here still belongs to the map being left, because nothing has loaded the new one yet,
  // so it overrides the computed entry cell.
  if (st.exitCol != 0) {
    st.heroCol = st.exitCol;
    st.heroRow = st.exitRow;
  }
  return id;
}

void RequireHeroOnMap(const Game& g) {
  const GameState& st = g.st;
  if (!onMap(st.heroCol, st.heroRow))
    throw DataError(MapFilePath(st.mapDir, st.mapId), 0,
                    QStringLiteral("主人公のマス (%1, %2) が地図の外です").arg(st.heroCol).arg(st.heroRow));
}

// For example, mapId "350" becomes the home map, while "300" and "400" do not. A nonzero arrival
// cell is used once and then cleared.
void TakeArrival(Game& g) {
  GameState& st = g.st;
  const long long v = NumericValue(st.mapId);
  if (v > 300 && v < 400) st.homeMapId = st.mapId;
  if (st.arrivalCol != 0) {
    st.heroCol = st.arrivalCol;
    st.heroRow = st.arrivalRow;
  }
  st.arrivalCol = 0;
  st.arrivalRow = 0;
}

// The order matters. The reset clears the old codes, the load brings the new title for the
// caption, and the arrival is taken after the load. The hero check runs before any drawing, and
// the hero mark is set after the load has cleared heroGrid.
void EnterMap(Game& g) {
  GameState& st = g.st;
  ResetMapState(g);
  LoadMapFile(g, st.mapId);
  UpdateCaption(g);
  TakeArrival(g);
  RequireHeroOnMap(g);
  st.heroGrid(st.heroCol, st.heroRow) = 1;
  RedrawMap(g);
  UpdateMapStatus(g);
  StartMapMusic(g);
}

// An empty title leaves the bare caption.
void UpdateCaption(Game& g) {
  if (!g.main) return;
  if (g.st.mapTitle.isEmpty())
    g.main->caption = QStringLiteral("ＴＡＬＯＲＩＸ３");
  else
    g.main->caption = QStringLiteral("ＴＡＬＯＲＩＸ３  ：") + ReplaceHeroMark(g, g.st.mapTitle);
  g.main->notify();
}
