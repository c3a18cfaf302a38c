// The shipped world keeps the promises its players and its authors rely on: enough maps of
// every kind, a town service in every town, every crest, key, item and food placed somewhere,
// one adventure door and one last master with the master's bank in slot 4.
#include <gtest/gtest.h>

#include <QDir>
#include <map>
#include <set>

#include "text/recordfile.h"
#include "text/textutil.h"
#include "world/mapfile.h"

namespace {

// Built from a compile-time directory macro; the trailing slash lets the relative paths below be
// appended directly.
const QString kGame = QStringLiteral(TALORIX_GAME_DIR "/");

// Reads every map, the chest table and the item and food names once, and keeps them for all tests
// through world().
struct World {
  std::map<int, LoadedMap> maps;
  struct Chest { int kind, content, state; };
  std::vector<Chest> chests;  // index 0 is chest 1
  // Filled from the maps' treasure grids; if one chest number sits on several cells, the map read
  // last wins.
  std::map<int, int> chestMap;  // chest number -> map id
  QStringList items, foods;

  World() {
    const QStringList files = QDir(kGame + QStringLiteral("MAP3")).entryList({QStringLiteral("MAP*.DAT")}, QDir::Files);
    for (const QString& f : files) {
      // Strips the three-letter prefix and the four-character ".DAT", so "MAP301.DAT" (size 10)
      // gives mid(3, 3) = "301".
      const int id = f.mid(3, f.size() - 7).toInt();
      LoadedMap m;
      ReadMapFile(kGame + QStringLiteral("MAP3/") + f, m, nullptr, nullptr);
      maps.emplace(id, m);
      // Columns 1..20 and rows 1..12 are 1-based; a positive treasure cell holds the number of the
      // chest placed there.
      for (int c = 1; c <= 20; ++c)
        for (int r = 1; r <= 12; ++r)
          if (m.treasureGrid(c, r) > 0) chestMap[m.treasureGrid(c, r)] = id;
    }
    // Each record is three int16 values, read in the order kind, content, state, so chest n lands
    // at index n − 1.
    TextRecordFile t = TextRecordFile::open(kGame + QStringLiteral("DATA3/TAKARA0.DAT"));
    while (!t.atEnd()) {
      Chest c{};
      c.kind = t.readInt16();
      c.content = t.readInt16();
      c.state = t.readInt16();
      chests.push_back(c);
    }
    for (const char* name : {"ITEM.DAT", "FOOD.DAT"}) {
      TextRecordFile f = TextRecordFile::open(kGame + QStringLiteral("DATA3/") + QString::fromLatin1(name));
      // The first letter of the file name picks the list: 'I' fills items, anything else fills
      // foods.
      QStringList& out = name[0] == 'I' ? items : foods;
      // Keeps list indexes equal to ids, so items.value(id) names item id directly.
      out << QString();  // id 0
      while (!f.atEnd()) {
        out << f.readText();
        // Food records carry two more numbers after the name; skipping them keeps the next
        // readText on the next name.
        if (name[0] == 'F') {
          f.readInt16();
          f.readInt16();
        }
      }
    }
  }
  static int code(const LoadedMap& m, int k) { return int(NumericValue(m.eventCodes(k))); }
  // Offered and asked numbers of a trading entry ("asked/offered/refusal").
  static std::pair<int, int> trade(const LoadedMap& m, int k) {
    // For an entry "7/27/text" this gives {7, 27}; the tests take .second as the item handed over.
    const QStringList parts = m.eventTexts(1, k).split(u'/');
    return {int(NumericValue(parts.value(0))), int(NumericValue(parts.value(1)))};
  }
  // Both bounds are inclusive, so (301, 399) counts every map whose id lies in 301..399.
  int countIn(int lo, int hi) const {
    int n = 0;
    for (const auto& [id, m] : maps) n += (id >= lo && id <= hi);
    return n;
  }
};

// A function-local static, so the files are read only on the first call and every test shares the
// result.
const World& world() {
  static const World w;
  return w;
}

TEST(ShippedWorld, MapsOfEveryKind) {
  const World& w = world();
  EXPECT_GE(int(w.maps.size()), 40);
  // Each row is an id range and the least number of maps it must hold; a failure prints the
  // range's lower bound.
  const struct { int lo, hi, least; } kinds[] = {{201, 299, 12}, {301, 399, 6}, {401, 499, 4}, {501, 599, 8}};
  for (const auto& k : kinds) EXPECT_GE(w.countIn(k.lo, k.hi), k.least) << k.lo;
}

TEST(ShippedWorld, EveryTownHasItsInnItsStoreAndGroundWhereTheHeroWakes) {
  for (const auto& [id, m] : world().maps) {
    if (id < 301 || id > 399) continue;
    EXPECT_EQ(World::code(m, 1), 1) << id;
    EXPECT_GT(int(NumericValue(m.eventTexts(2, 1))), 0) << id;
    bool store = false;
    for (int k = 1; k <= 4; ++k) store = store || World::code(m, k) == 2;
    EXPECT_TRUE(store) << id;
    // (19, 6) is where the hero wakes; the tile there must be below 31 or in 36..73.
    const int tile = int(NumericValue(m.mapTiles(19, 6)));
    EXPECT_TRUE(tile < 31 || (tile > 35 && tile < 74)) << id << " tile " << tile;
    EXPECT_EQ(m.eventGrid(19, 6), 0) << id;
  }
}

TEST(ShippedWorld, CrestsKeysAndTravelItemsArePlacedOnce) {
  const World& w = world();
  std::map<int, int> inChests, inTrades;
  for (size_t i = 0; i < w.chests.size(); ++i)
    if (w.chests[i].kind == 2 && w.chestMap.count(int(i) + 1)) ++inChests[w.chests[i].content];
  for (const auto& [id, m] : w.maps)
    for (int k = 1; k <= 4; ++k)
      if (World::code(m, k) > 10) ++inTrades[World::trade(m, k).second];
  const struct { int item, chests, trades; } cases[] = {
      {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0},  // the last key comes from the ending only
      {21, 1, 0}, {22, 1, 0}, {23, 1, 0}, {24, 1, 0}, {25, 1, 0}, {26, 1, 0},
      {27, 0, 1}, {28, 0, 1}, {29, 0, 1},  // a travel level is set by a trade, never by a chest
  };
  for (const auto& c : cases) {
    // operator[] yields 0 for an item never seen, so an absent item compares as zero placements.
    EXPECT_EQ(inChests[c.item], c.chests) << qPrintable(w.items.value(c.item));
    EXPECT_EQ(inTrades[c.item], c.trades) << qPrintable(w.items.value(c.item));
  }
  const QStringList crests = {"数の紋章", "式の紋章", "方程式の紋章", "関数の紋章", "図形の紋章", "確率の紋章"};
  // Items 21..26 must carry these six names in this order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.items.value(21 + i), crests[i]) << 21 + i;
}

TEST(ShippedWorld, EveryItemAndFoodHasAPlace) {
  const World& w = world();
  std::set<int> items, foods;
  for (size_t i = 0; i < w.chests.size(); ++i) {
    // Chests on no map are skipped, so an unplaced row gives its item or food no place.
    if (!w.chestMap.count(int(i) + 1)) continue;
    if (w.chests[i].kind == 2) items.insert(w.chests[i].content);
    if (w.chests[i].kind == 3) foods.insert(w.chests[i].content);
  }
  for (const auto& [id, m] : w.maps)
    for (int k = 1; k <= 4; ++k) {
      if (World::code(m, k) > 10) items.insert(World::trade(m, k).second);
      // A code-2 entry is the store; its eight food slots all count as places for their foods.
      if (World::code(m, k) == 2)
        for (int s = 1; s <= 8; ++s) foods.insert(m.shopFoods(s));
    }
  for (int id = 1; id < w.items.size(); ++id)
    if (id != 4) EXPECT_TRUE(items.count(id)) << "item " << id << " " << qPrintable(w.items[id]);
  for (int id = 1; id < w.foods.size(); ++id) EXPECT_TRUE(foods.count(id)) << "food " << id << " " << qPrintable(w.foods[id]);
  // Every chest of the table lies on a map.
  EXPECT_EQ(w.chestMap.size(), w.chests.size());
}

TEST(ShippedWorld, OneAdventureDoorAndOneMasterWithTheMastersBank) {
  int doors = 0, masters = 0;
  for (const auto& [id, m] : world().maps) {
    for (int c = 1; c <= 20; ++c)
      for (int r = 1; r <= 12; ++r) doors += int(NumericValue(m.mapTiles(c, r))) == 35;
    for (int k = 1; k <= 4; ++k)
      if (World::code(m, k) == 8) {
        ++masters;
        // Each map with a code-8 entry must have group "41" in monster slot 4, compared as text.
        EXPECT_EQ(m.mapMonsterGroups(4), QStringLiteral("41")) << id;
      }
  }
  EXPECT_EQ(doors, 1);
  EXPECT_EQ(masters, 1);
}

TEST(ShippedWorld, EveryGroupIsMetAndTheMastersBankOnlyInHisHall) {
  std::set<int> met;
  for (const auto& [id, m] : world().maps) {
    bool master = false;
    for (int k = 1; k <= 4; ++k) master = master || World::code(m, k) == 8;
    for (int s = 1; s <= 4; ++s) {
      const int g = int(NumericValue(m.mapMonsterGroups(s)));
      // A group counts as met only on maps whose encounter flag is 1.
      if (m.mapEncounters == 1) met.insert(g);
      // Group 41's later problems are the final challenge: no random monster may pose them.
      if (g == 41) EXPECT_TRUE(master && m.mapEncounters != 1) << id;
    }
  }
  // Groups 1..40 must each be met somewhere; group 41 is left out.
  for (int g = 1; g <= 40; ++g) EXPECT_TRUE(met.count(g)) << "group " << g;
}

}  // namespace
