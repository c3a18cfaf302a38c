// The world as the search sees it: reading it, one arrow press, the movement classes.
#include "world/solverworld.h"

#include <QDir>
#include <QRegularExpression>

#include "events/treasure.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "text/gamefiles.h"
#include "text/textutil.h"
#include "world/terrain.h"

namespace worldcheck {

void slotChances(int d, double p[5]) {
  const int n = std::max(d, 1);
  for (int k = 0; k <= 4; ++k) p[k] = 0;
  for (int s = 1; s <= n; ++s) p[std::min(s, 4)] += double(std::min(s + 1, 7)) / 7 / n;
}

int doorKind(const MapInfo& m, int local) {
  const QString& code = m.m.mapTiles(local % kCols + 1, local / kCols + 1);
  return int(NumericValue(code.right(1)));
}

MoveInfo stepFrom(const World& w, int cell, int dir, int mc) {
  MoveInfo out;
  const int bestKey = mc / 8, tl = mc % 4;
  const bool allCrests = (mc / 4) % 2 == 1;
  const int mi = World::mapOf(cell);
  const MapInfo& m = w.maps[mi];
  const int c = World::colOf(cell), r = World::rowOf(cell);
  const int c2 = c + kDc[dir], r2 = r + kDr[dir];
  if (c2 < 1 || c2 > kCols || r2 < 1 || r2 > kRows) {
    const int16 ids[4] = {m.m.eastMapId, m.m.westMapId, m.m.northMapId, m.m.southMapId};
    const int id = ids[dir];
    if (id <= 0 || !w.index.contains(id)) return out;
    int ac = c2 < 1 ? kCols : (c2 > kCols ? 1 : c2);
    int ar = r2 < 1 ? kRows : (r2 > kRows ? 1 : r2);
    if (m.m.exitCol != 0) {
      ac = m.m.exitCol;
      ar = m.m.exitRow;
    }
    if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) return out;
    out.to = w.cellOf(w.index.value(id), ac, ar);
    out.via = Via::Edge;
    out.side = dir;
    return out;
  }
  const int local2 = (r2 - 1) * kCols + (c2 - 1);
  int hc = c2, hr = r2;
  auto tileAt = [&](int col, int row) { return m.tile[(row - 1) * kCols + (col - 1)]; };
  const int wgrid = m.m.warpGrid(c2, r2);
  const bool warp = IsWarpTile(m.tile[local2]) && wgrid >= 1 && wgrid <= 4;
  if (IsWallTile(tileAt(hc, hr)) || m.blocked[local2]) {
    hc = c;
    hr = r;
  }
  if (TravelLevelNeeded(tileAt(hc, hr)) > tl) {
    hc = c;
    hr = r;
  }
  if (IsDoorTile(tileAt(hc, hr)) && (hc != c || hr != r)) {
    const int kind = doorKind(m, (hr - 1) * kCols + (hc - 1));
    const bool opens = (kind >= 1 && kind <= 4 && kind <= bestKey) || (kind == 5 && allCrests);
    if (opens) {
      out.door = w.cellOf(mi, hc, hr);
    } else {
      hc = c;
      hr = r;
    }
  }
  if (warp) {
    const int id = m.m.warpMapId(wgrid);
    if (!w.index.contains(id)) return out;
    int ac = hc, ar = hr;
    if (m.m.warpCol(wgrid) != 0) {
      ac = m.m.warpCol(wgrid);
      ar = m.m.warpRow(wgrid);
    }
    if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) return out;
    out.to = w.cellOf(w.index.value(id), ac, ar);
    out.via = Via::Warp;
    out.warp = wgrid;
    out.glide = (hc != c || hr != r) ? w.cellOf(mi, hc, hr) : -1;
    return out;
  }
  if (hc == c && hr == r) return out;
  out.to = w.cellOf(mi, hc, hr);
  out.via = Via::Walk;
  out.glide = out.to;
  return out;
}

void buildClass(const World& w, MoveClass& k, int mc) {
  const int n = w.cells();
  k.succ.assign(size_t(n) * 4, -1);
  for (int cell = 0; cell < n; ++cell)
    for (int d = 0; d < 4; ++d) k.succ[size_t(cell) * 4 + d] = stepFrom(w, cell, d, mc).to;
  // Strongly connected regions (Tarjan, without recursion).
  k.comp.assign(n, -1);
  std::vector<int> idx(n, -1), low(n, 0), stack;
  std::vector<char> on(n, 0);
  std::vector<std::pair<int, int>> call;
  int counter = 0, regions = 0;
  for (int root = 0; root < n; ++root) {
    if (idx[root] >= 0) continue;
    call.push_back({root, 0});
    idx[root] = low[root] = counter++;
    stack.push_back(root);
    on[root] = 1;
    while (!call.empty()) {
      auto& [v, d] = call.back();
      if (d < 4) {
        const int u = k.succ[size_t(v) * 4 + d];
        ++d;
        if (u < 0) continue;
        if (idx[u] < 0) {
          idx[u] = low[u] = counter++;
          stack.push_back(u);
          on[u] = 1;
          call.push_back({u, 0});
        } else if (on[u]) {
          low[v] = std::min(low[v], idx[u]);
        }
        continue;
      }
      const int vv = v;
      if (low[vv] == idx[vv]) {
        for (;;) {
          const int x = stack.back();
          stack.pop_back();
          on[x] = 0;
          k.comp[x] = regions;
          if (x == vv) break;
        }
        ++regions;
      }
      call.pop_back();
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[vv]);
    }
  }
  k.regions.assign(regions, Region());
  for (int cell = 0; cell < n; ++cell) {
    Region& reg = k.regions[k.comp[cell]];
    reg.cells.push_back(cell);
    for (int d = 0; d < 4; ++d) {
      const int u = k.succ[size_t(cell) * 4 + d];
      if (u < 0 || k.comp[u] == k.comp[cell]) continue;
      if (std::find(reg.next.begin(), reg.next.end(), k.comp[u]) == reg.next.end()) {
        reg.next.push_back(k.comp[u]);
        reg.nextVia.push_back({cell, d});
      }
    }
    for (int p : w.chestsAt[cell]) reg.chests.push_back(p);
    for (const auto& [person, dir] : w.bumpsAt[cell]) {
      (void)dir;
      reg.bumps.push_back({person, cell});
    }
    if (w.tileAt(cell) == 35 && IsDoorTile(35)) reg.adventureDoor = true;
  }
  // Monsters (and their gold) where the hero can walk to and fro on a map with encounters.
  for (Region& reg : k.regions) {
    if (reg.cells.size() < 2) continue;
    for (int cell : reg.cells)
      if (w.maps[World::mapOf(cell)].encounters) reg.battle = true;
  }
  k.built = true;
}

bool loadWorld(World& w, const QString& gameFolder, WorldReport& report, bool stillPeople) {
  Game g;
  SetDirectories(g, gameFolder);
  w.gameDir = g.st.appDir;
  w.mapDir = g.st.mapDir;
  w.dataDir = g.st.dataDir;
  try {
    LoadStaticData(g);
  } catch (const DataError& e) {
    report.faults.push_back(e);
    return false;
  }
  try {
    LoadSlot(g, QStringLiteral("0"));
  } catch (const DataError& e) {
    report.faults.push_back(e);
    return false;
  }
  w.takaraPath = gamefiles::resolve(w.dataDir, QStringLiteral("TAKARA0.DAT"));
  w.itemPath = gamefiles::resolve(w.dataDir, QStringLiteral("ITEM.DAT"));
  for (int i = 0; i < 32; ++i) w.itemNames[i] = g.st.itemNames.inRange(i) ? g.st.itemNames(i) : QString();
  w.treasureCount = std::clamp<int>(g.st.treasureCount, 0, 100);
  for (int t = 1; t <= w.treasureCount; ++t) {
    w.kind[t] = g.st.treasureKind(t);
    w.content[t] = g.st.treasureContent(t);
    w.state[t] = g.st.treasureState(t);
  }

  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  QStringList names = QDir(w.mapDir).entryList(QDir::Files);
  std::sort(names.begin(), names.end());
  const auto mapFiles = std::count_if(names.begin(), names.end(), [](const QString& n) { return kName.match(n).hasMatch(); });
  if (mapFiles > kMaxMaps) {
    // Its tables alone would outgrow the memory the checker may take.
    report.cutOff = true;
    report.notes << u8("地図が %1 枚あり、世界の検査は %2 枚までです: 検査しませんでした").arg(mapFiles).arg(kMaxMaps);
    return false;
  }
  for (const QString& name : names) {
    const auto match = kName.match(name);
    if (!match.hasMatch() || !IsMapIdText(match.captured(1))) continue;
    MapInfo mi;
    mi.id = match.captured(1).toInt();
    if (mi.id <= 0 || w.index.contains(mi.id)) continue;
    mi.path = w.mapDir + name;
    try {
      std::vector<DataError> ignored;  // --check names them
      ReadMapFile(mi.path, mi.m, &mi.at, &ignored);
    } catch (const DataError&) {
      continue;
    }
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        const QString& code = mi.m.mapTiles(c, r);
        mi.tile[(r - 1) * kCols + c - 1] = int(NumericValue(code));
        const QChar last = code.isEmpty() ? QChar(u'0') : code.back();
        mi.level[(r - 1) * kCols + c - 1] = last.isDigit() ? last.digitValue() : 0;
      }
    mi.encounters = mi.m.mapEncounters == 1;
    for (int s = 1; s <= 4; ++s) mi.groups[s] = mi.m.mapMonsterGroups(s).trimmed();
    w.index.insert(mi.id, int(w.maps.size()));
    w.maps.push_back(std::move(mi));
  }
  if (w.maps.empty()) {
    report.faults.emplace_back(w.mapDir, 0, u8("地図がひとつも読めません"));
    return false;
  }
  w.chestsAt.assign(w.cells(), {});
  w.bumpsAt.assign(w.cells(), {});

  for (int mi = 0; mi < int(w.maps.size()); ++mi) {
    MapInfo& m = w.maps[mi];
    for (int i = 1; i <= 6; ++i) {
      const int t = m.at.chestIndex[i], c = m.at.chestCol[i], r = m.at.chestRow[i];
      if (t < 1 || c < 1 || c > kCols || r < 1 || r > kRows) continue;
      if (t > w.treasureCount) continue;  // --check names it
      Placement p{t, mi, w.cellOf(mi, c, r), m.at.chests[i]};
      w.chestsAt[p.cell].push_back(int(w.placements.size()));
      w.placements.push_back(p);
    }
    // People: the first four counting entries.
    for (int k = 1; k <= 4 && k <= int(m.at.counted.size()); ++k) {
      const MapFileLines::Entry& e = m.at.counted[size_t(k - 1)];
      Person p;
      p.map = mi;
      p.k = k;
      p.code = int(NumericValue(e.code));
      p.text1 = m.m.eventTexts(1, k);
      p.text2 = m.m.eventTexts(2, k);
      p.headerLine = e.header;
      bool onMap = true;
      for (int s = 1; s <= 8; ++s)
        if (e.col[s] < 1 || e.col[s] > kCols || e.row[s] < 1 || e.row[s] > kRows) onMap = false;
      if (!onMap) continue;  // --check names it
      const int first = (e.row[1] - 1) * kCols + e.col[1] - 1;
      std::vector<int> cells{first};
      if (p.code != 6 && !stillPeople) {
        for (int s = 2; s <= 8; ++s) {
          const int c = (e.row[s] - 1) * kCols + e.col[s] - 1;
          if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
        }
      }
      p.walks = cells.size() > 1;
      p.cells = cells;
      if (!p.walks) m.blocked[first] = true;
      if (p.code > 10) {
        // As the trade event reads it; a trade that cannot be carried out gives nothing.
        const TradeTexts t = ReadTradeTexts(p.text1, p.text2);
        p.asked = long(t.asked);
        p.offered = long(t.offered);
        p.tradeOk = TradeCarriedOut(t);
      }
      w.people.push_back(p);
    }
  }
  // Which items lead on, as a fixed point over the trades.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Person& p : w.people) {
      if (p.code <= 10 || !p.tradeOk || p.asked <= 0 || p.asked >= 30 || w.asked.count(int(p.asked))) continue;
      const long o = p.offered;
      if ((o >= 1 && o <= 4) || (o >= 21 && o <= 29) || w.asked.count(int(o))) {
        w.asked.insert(int(p.asked));
        grew = true;
      }
    }
  }
  for (const Person& p : w.people)
    if (p.code > 10 && p.tradeOk) {
      if (p.asked > 0 && p.asked < 30) w.traded.insert(int(p.asked));
      if (p.offered > 0 && p.offered < 30) w.traded.insert(int(p.offered));
    }
  w.clutter = {5, 6};
  for (const Person& p : w.people)
    if (p.code > 10 && p.tradeOk && p.asked > 0 && p.asked < 30 && p.offered > 30) w.clutter.insert(int(p.asked));
  for (int pi = 0; pi < int(w.people.size()); ++pi) {
    const Person& p = w.people[size_t(pi)];
    const MapInfo& m = w.maps[p.map];
    for (int local : p.cells) {
      if (IsWallTile(m.tile[local])) continue;  // the step is put back before the event test
      const int c = local % kCols + 1, r = local / kCols + 1;
      for (int d = 0; d < 4; ++d) {
        const int fc = c - kDc[d], fr = r - kDr[d];  // hero stands here and moves in d
        if (fc < 1 || fc > kCols || fr < 1 || fr > kRows) continue;
        w.bumpsAt[w.cellOf(p.map, fc, fr)].push_back({pi, d});
      }
    }
  }

  const GameState& s = g.st;
  const int startMap = w.index.value(int(NumericValue(s.mapId)), -1);
  if (startMap < 0 || s.heroCol < 1 || s.heroCol > kCols || s.heroRow < 1 || s.heroRow > kRows) {
    report.faults.emplace_back(gamefiles::resolve(w.dataDir, QStringLiteral("SAVE0.DAT")), 2,
                               u8("始まりの地図 MAP%1.DAT のマス (%2, %3) がありません").arg(s.mapId).arg(s.heroCol).arg(s.heroRow));
    return false;
  }
  w.startCell = w.cellOf(startMap, s.heroCol, s.heroRow);
  w.startGold = s.heroGold;
  w.startLevel = std::clamp<int>(s.heroLevel, 1, 50);
  w.startExp = s.heroExp;
  for (int l = 1; l <= 51; ++l) {
    w.levelMaxHp[l] = s.levelMaxHp(l);
    w.levelExp[l] = s.levelExp(l);
  }
  for (int i = 1; i <= 8 && s.itemBag(i) != 0; ++i) w.start.add(w.bagId(s.itemBag(i)));
  for (int i = 1; i <= 6; ++i)
    if (s.crests(i) == 20 + i) w.start.crests |= uint8_t(1u << (i - 1));
  w.start.tl = uint8_t(std::clamp<int>(s.travelLevel, 0, 3));
  return true;
}

}  // namespace worldcheck
