// mkworld: writes a large generated world into a copy of the game folder, for the world
// checker's tests and benchmark. The maps form a grid of fields and towns in six bands, each
// band closed by a door or water whose key or travel item comes from chains of trading people;
// every band holds a crest, and the last map holds the adventure door and the last master.
// Chests hold crests, the chains' items, gold, food, junk and monsters.
//
//   mkworld --game-dir DIR [--maps 99] [--people 387] [--seed 1] [--unfinishable]
//
// It replaces DIR/MAP3/MAP*.DAT, DIR/DATA3/TAKARA0.DAT and DIR/DATA3/SAVE0.DAT and leaves the
// rest of the folder alone. --unfinishable makes the third key and the last crest ask for the
// same single jewel: only a search that keeps track of the bag can tell that the world cannot be
// finished. Exit status 0, or 2 on a usage or writing fault.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "text/cp932.h"

namespace {

constexpr int kCols = 20, kRows = 12;

struct GenMap {
  int id = 0, gx = 0, gy = 0, band = 0;
  bool town = false;
  QString title;
  QString tiles[kCols + 1][kRows + 1];
  bool used[kCols + 1][kRows + 1] = {};  // a person, a chest or a corridor
  int ids[4] = {};                       // east, west, north, south
  QString monsters;
  QStringList chests;                    // "col,row,index"
  QString innHeader = QStringLiteral("\"0\",\"\",\"\"");
  QString innPath;
  QString storeHeader = QStringLiteral("\"0\",0,0,0,0,0,0,0,0");
  QString storePath;
  QStringList people;  // header and path lines
  int counted = 0;

  QString text() const {
    QStringList lines{QStringLiteral("%1,%2,%3,%4").arg(ids[0]).arg(ids[1]).arg(ids[2]).arg(ids[3]),
                      QStringLiteral("\"%1\"").arg(title), QStringLiteral("0,0"), monsters};
    for (int r = 1; r <= kRows; ++r) {
      QStringList row;
      for (int c = 1; c <= kCols; ++c) row << tiles[c][r];
      lines << row.join(u',');
    }
    for (int i = 0; i < 4; ++i) lines << QStringLiteral("0,0,0,0,0");
    for (int i = 0; i < 6; ++i) lines << (i < chests.size() ? chests[i] : QStringLiteral("0,0,0"));
    const QString still = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    lines << innHeader << (innPath.isEmpty() ? still : innPath) << storeHeader << (storePath.isEmpty() ? still : storePath)
          << people;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  }
};

QString stillPath(int c, int r) {
  QStringList p;
  for (int s = 0; s < 8; ++s) p << QString::number(c) << QString::number(r);
  return p.join(u',');
}

// Eight cells round a 3 x 3 square whose top left corner is (c, r).
QString walkPath(int c, int r) {
  const int dc[8] = {0, 1, 2, 2, 2, 1, 0, 0}, dr[8] = {0, 0, 0, 1, 2, 2, 2, 1};
  QStringList p;
  for (int s = 0; s < 8; ++s) p << QString::number(c + dc[s]) << QString::number(r + dr[s]);
  return p.join(u',');
}

class Generator {
 public:
  Generator(int maps, int people, unsigned seed, bool unfinishable)
      : mapCount_(maps), peopleWanted_(people), rng_(seed), unfinishable_(unfinishable) {}

  bool write(const QString& gameDir);

 private:
  int mapCount_, peopleWanted_;
  std::mt19937 rng_;
  bool unfinishable_;
  std::vector<GenMap> maps_;
  QStringList takara_;
  int width_ = 11;

  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  void layout();
  // A free cell away from the corridors (row 6, column 10) and the gate column; for a walker
  // the whole 3 x 3 square is free.
  bool freeCell(GenMap& m, int& c, int& r, bool square, int maxCol = 17);
  void mark(GenMap& m, int c, int r, bool square);
  bool addPerson(GenMap& m, const QString& header, bool walks, int maxCol = 17);
  bool addChest(GenMap& m, const QString& record, int maxCol = 17);
  std::vector<int> band(int b) const;
};

std::vector<int> Generator::band(int b) const {
  std::vector<int> out;
  for (int i = 0; i < int(maps_.size()); ++i)
    if (maps_[size_t(i)].band == b) out.push_back(i);
  return out;
}

bool Generator::freeCell(GenMap& m, int& c, int& r, bool square, int maxCol) {
  for (int tries = 0; tries < 400; ++tries) {
    c = rnd(3, maxCol - (square ? 2 : 0));
    r = rnd(2, kRows - 1 - (square ? 2 : 0));
    bool ok = true;
    for (int x = c - 1; x <= c + (square ? 3 : 1) && ok; ++x)
      for (int y = r - 1; y <= r + (square ? 3 : 1) && ok; ++y) {
        if (x < 1 || x > kCols || y < 1 || y > kRows) continue;
        if (m.used[x][y]) ok = false;
      }
    for (int x = c; x <= c + (square ? 2 : 0) && ok; ++x)
      for (int y = r; y <= r + (square ? 2 : 0) && ok; ++y)
        if (y == 6 || x == 10 || m.tiles[x][y] != QStringLiteral("1")) ok = false;
    if (ok) return true;
  }
  return false;
}

void Generator::mark(GenMap& m, int c, int r, bool square) {
  for (int x = c; x <= c + (square ? 2 : 0); ++x)
    for (int y = r; y <= r + (square ? 2 : 0); ++y) m.used[x][y] = true;
}

bool Generator::addPerson(GenMap& m, const QString& header, bool walks, int maxCol) {
  if (m.counted >= 4) return false;
  int c = 0, r = 0;
  if (!freeCell(m, c, r, walks, maxCol)) return false;
  mark(m, c, r, walks);
  m.people << header << (walks ? walkPath(c, r) : stillPath(c, r));
  ++m.counted;
  return true;
}

bool Generator::addChest(GenMap& m, const QString& record, int maxCol) {
  if (m.chests.size() >= 6 || takara_.size() >= 100) return false;
  int c = 0, r = 0;
  if (!freeCell(m, c, r, false, maxCol)) return false;
  mark(m, c, r, false);
  takara_ << record;
  m.chests << QStringLiteral("%1,%2,%3").arg(c).arg(r).arg(takara_.size());
  return true;
}

void Generator::layout() {
  const int height = (mapCount_ + width_ - 1) / width_;
  for (int i = 0; i < mapCount_; ++i) {
    GenMap m;
    m.id = 301 + i;
    m.gx = i % width_;
    m.gy = i / width_;
    m.band = std::min(5, m.gx * 6 / width_);
    m.town = i == 0 || rnd(0, 4) == 0;
    m.title = (m.town ? QStringLiteral("町 %1") : QStringLiteral("野原 %1")).arg(m.id);
    for (int c = 1; c <= kCols; ++c)
      for (int r = 1; r <= kRows; ++r) m.tiles[c][r] = (c == 1 || c == kCols || r == 1 || r == kRows) ? QStringLiteral("88") : QStringLiteral("1");
    // A few rocks, never on the corridors.
    for (int k = rnd(2, 6); k > 0; --k) {
      const int c = rnd(3, 17), r = rnd(2, 11);
      if (r != 6 && c != 10) m.tiles[c][r] = QStringLiteral("84");
    }
    const int g = 1 + 7 * m.band;
    m.monsters = m.town ? QStringLiteral("0,\"%1\",\"%2\",\"%3\",\"%4\"").arg(g).arg(g + 1).arg(g + 2).arg(g + 3)
                        : QStringLiteral("1,\"%1\",\"%2\",\"%3\",\"%4\"").arg(g).arg(g + 1).arg(g + 2).arg(g + 3);
    for (int r = 1; r <= kRows; ++r) m.used[10][r] = true;
    for (int c = 1; c <= kCols; ++c) m.used[c][6] = true;
    maps_.push_back(m);
  }
  auto at = [&](int gx, int gy) { return gx >= 0 && gx < width_ && gy >= 0 && gy < height && gy * width_ + gx < mapCount_ ? gy * width_ + gx : -1; };
  for (GenMap& m : maps_) {
    const int n[4] = {at(m.gx + 1, m.gy), at(m.gx - 1, m.gy), at(m.gx, m.gy - 1), at(m.gx, m.gy + 1)};
    for (int d = 0; d < 4; ++d) m.ids[d] = n[d] >= 0 ? maps_[size_t(n[d])].id : 0;
    if (m.ids[0]) m.tiles[kCols][6] = QStringLiteral("1");
    if (m.ids[1]) m.tiles[1][6] = QStringLiteral("1");
    if (m.ids[2]) m.tiles[10][1] = QStringLiteral("1");
    if (m.ids[3]) m.tiles[10][kRows] = QStringLiteral("1");
  }
}

bool Generator::write(const QString& gameDir) {
  layout();
  // The gates between the bands: on the east side of each band's last column of maps.
  const char* const gateTiles[5] = {"31", "74", "32", "75", "33"};
  const int gateItems[5] = {1, 27, 2, 28, 3};
  for (GenMap& m : maps_) {
    if (m.band >= 5 || !m.ids[0]) continue;
    const GenMap& east = maps_[size_t(m.gy * width_ + m.gx + 1)];
    if (east.band == m.band) continue;
    for (int r = 2; r <= kRows - 1; ++r) m.tiles[19][r] = QStringLiteral("88");
    m.tiles[19][6] = QString::fromLatin1(gateTiles[m.band]);
  }
  // The last map: the adventure door, the master behind it, his group 41 for the final problems.
  GenMap& last = maps_.back();
  for (int r = 2; r <= kRows - 1; ++r) last.tiles[12][r] = QStringLiteral("88");
  last.tiles[12][6] = QStringLiteral("35");
  last.tiles[kCols][6] = last.ids[0] ? QStringLiteral("88") : last.tiles[kCols][6];
  last.ids[0] = 0;
  last.monsters = QStringLiteral("0,\"36\",\"37\",\"38\",\"41\"");
  last.people << QStringLiteral("\"8\",\"\",\"\"") << stillPath(16, 6);
  last.used[16][6] = true;
  ++last.counted;

  // Inns and stores in the towns.
  for (GenMap& m : maps_) {
    if (!m.town) continue;
    int c = 0, r = 0;
    if (freeCell(m, c, r, false)) {
      mark(m, c, r, false);
      m.innHeader = QStringLiteral("\"1\",\"宿屋 %1\",\"%2\"").arg(m.id).arg(10 + 10 * m.band);
      m.innPath = stillPath(c, r);
      ++m.counted;
    }
    if (freeCell(m, c, r, false)) {
      mark(m, c, r, false);
      m.storeHeader = QStringLiteral("\"2\",1,2,3,4,5,6,7,8");
      m.storePath = stillPath(c, r);
      ++m.counted;
    }
  }

  // Trading chains in each band: each starts with a gift and ends with the band's gate item, a
  // key or travel item, or an item another chain asks for. The chains share item numbers
  // between the bands.
  const int pool[12] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  int people = 0;
  for (const GenMap& m : maps_) people += m.counted;
  for (int b = 0; b <= 5; ++b) {
    std::vector<int> here = band(b);
    std::shuffle(here.begin(), here.end(), rng_);
    size_t next = 0;
    auto place = [&](const QString& header, bool walks) {
      for (size_t tries = 0; tries < here.size(); ++tries) {
        GenMap& m = maps_[size_t(here[next++ % here.size()])];
        if (&m == &maps_.back()) continue;
        if (addPerson(m, header, walks)) {
          ++people;
          return true;
        }
      }
      return false;
    };
    auto chest = [&](const QString& record) {
      for (size_t tries = 0; tries < here.size(); ++tries) {
        GenMap& m = maps_[size_t(here[next++ % here.size()])];
        if (addChest(m, record, &m == &maps_.back() ? 10 : 17)) return true;
      }
      return false;
    };
    const int first = (b * 5) % 12;
    int items[6];
    for (int i = 0; i < 6; ++i) items[i] = pool[(first + i) % 12];
    const int end = b < 5 ? gateItems[b] : 0;
    // Chain A: a gift, two trades, the gate item. Chain B: a chest item, a trade that gives
    // an item chain A asks for. Chain C: an item for gold, sold again.
    place(QStringLiteral("\"11\",\"0/%1/もう持っているね+\",\"これをあげよう+大事にしてね\"").arg(items[0]), rnd(0, 2) == 0);
    place(QStringLiteral("\"12\",\"%1/%2/%1 を持ってきて+\",\"ありがとう+これと交換だ\"").arg(items[0]).arg(items[1]), rnd(0, 2) == 0);
    place(QStringLiteral("\"13\",\"%1/%2/%1 がほしいな+\",\"いいね+どうぞ\"").arg(items[1]).arg(items[2]), rnd(0, 2) == 0);
    // Unfinishable: the third key asks for the one jewel (item 20) the last crest asks for too.
    const int keyPrice = unfinishable_ && b == 4 ? 20 : items[2];
    if (end) place(QStringLiteral("\"14\",\"%1/%2/%1 と交換するよ+\",\"では+これを\"").arg(keyPrice).arg(end), false);
    chest(QStringLiteral("2,%1,0").arg(items[3]));
    chest(QStringLiteral("2,%1,0").arg(items[3]));
    place(QStringLiteral("\"15\",\"%1/%2/%1 を探しています+\",\"助かった+お礼です\"").arg(items[3]).arg(items[1]), rnd(0, 2) == 0);
    place(QStringLiteral("\"16\",\"%1/%2/%1 はないかな+\",\"ほう+では\"").arg(items[4]).arg(items[2]), rnd(0, 2) == 0);
    chest(QStringLiteral("2,%1,0").arg(items[4]));
    place(QStringLiteral("\"17\",\"%1/%2/%1 を買うよ+\",\"まいど+\"").arg(items[5]).arg(100 + 50 * b), false);
    place(QStringLiteral("\"18\",\"%1/%2/%1G でどうだ+\",\"まいど+\"").arg(200 + 100 * b).arg(items[5]), false);
    chest(QStringLiteral("2,%1,0").arg(items[5]));
    place(QStringLiteral("\"17\",\"%1/%2/%1 を買い取るよ+\",\"まいど+\"").arg(items[0]).arg(60 + 20 * b), false);
    // The band's crest (the last one west of the adventure door's wall).
    if (b == 5 && unfinishable_)
      place(QStringLiteral("\"16\",\"20/26/数の宝石を 持っておいで+\",\"おお+紋章を あげよう\""), false);
    else
      chest(QStringLiteral("2,%1,0").arg(21 + b));
    for (int k = 0; k < 2; ++k) chest(QStringLiteral("2,%1,0").arg(k ? 19 : unfinishable_ && b > 0 ? 31 : 20));
    chest(QStringLiteral("2,%1,0").arg(rnd(0, 1) ? 5 : 6));
    chest(QStringLiteral("1,%1,0").arg(50 * rnd(1, 8)));
    chest(QStringLiteral("1,%1,%2").arg(100 * rnd(1, 5)).arg(std::min(b, 3)));
    chest(QStringLiteral("3,%1,0").arg(rnd(1, 8)));
    chest(QStringLiteral("9,0,0"));
  }
  // Talkers, signs and walkers up to the number of people asked for.
  for (int round = 0; people < peopleWanted_ && round < 8; ++round)
    for (GenMap& m : maps_) {
      if (people >= peopleWanted_) break;
      if (&m == &maps_.back() && m.counted >= 3) continue;
      const bool sign = rnd(0, 3) == 0;
      const QString header = sign ? QStringLiteral("\"6\",\"%1 の立て札\",\"\"").arg(m.title)
                                  : QStringLiteral("\"5\",\"こんにちは\",\"いい天気ですね\"");
      if (addPerson(m, header, !sign && rnd(0, 1) == 0, &m == &maps_.back() ? 10 : 17)) ++people;
    }
  // More chests up to the table's 100: gold, food, junk.
  for (int round = 0; takara_.size() < 100 && round < 8; ++round)
    for (GenMap& m : maps_) {
      if (takara_.size() >= 100) break;
      const int kind = rnd(0, 2);
      const QString rec = kind == 0 ? QStringLiteral("1,%1,0").arg(10 * rnd(1, 30))
                          : kind == 1 ? QStringLiteral("3,%1,0").arg(rnd(1, 8))
                                      : QStringLiteral("2,%1,0").arg(rnd(0, 1) ? 19 : 31);
      addChest(m, rec, &m == &maps_.back() ? 10 : 17);
    }

  const QString mapDir = gameDir + QStringLiteral("/MAP3/"), dataDir = gameDir + QStringLiteral("/DATA3/");
  for (const QString& name : QDir(mapDir).entryList({QStringLiteral("MAP*.DAT")}, QDir::Files)) QFile::remove(mapDir + name);
  auto put = [](const QString& path, const QString& text) {
    QFile f(path);
    bool ok = false;
    const QByteArray bytes = cp932::encode(text, &ok);
    return ok && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  };
  for (const GenMap& m : maps_)
    if (!put(mapDir + QStringLiteral("MAP%1.DAT").arg(m.id), m.text())) return false;
  if (!put(dataDir + QStringLiteral("TAKARA0.DAT"), takara_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) return false;
  const QString save = QStringLiteral("\"\",1,30,0,50,0,1\r\n\"301\",4,6,\"301\"\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n");
  if (!put(dataDir + QStringLiteral("SAVE0.DAT"), save)) return false;
  std::printf("%d maps, %d people, %d chests\n", int(maps_.size()), people, int(takara_.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QString dir;
  int maps = 99, people = 387;
  unsigned seed = 1;
  bool unfinishable = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    bool ok = true;
    if (a == QLatin1String("--game-dir") && i + 1 < args.size()) dir = args[++i];
    else if (a == QLatin1String("--maps") && i + 1 < args.size()) maps = args[++i].toInt(&ok);
    else if (a == QLatin1String("--people") && i + 1 < args.size()) people = args[++i].toInt(&ok);
    else if (a == QLatin1String("--seed") && i + 1 < args.size()) seed = args[++i].toUInt(&ok);
    else if (a == QLatin1String("--unfinishable")) unfinishable = true;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "usage: mkworld --game-dir DIR [--maps N] [--people N] [--seed N] [--unfinishable]\n");
      return 2;
    }
  }
  if (dir.isEmpty() || maps < 12 || maps > 999 || !QDir(dir + QStringLiteral("/MAP3")).exists()) {
    std::fprintf(stderr, "mkworld: needs --game-dir of a game folder and 12..999 maps\n");
    return 2;
  }
  Generator gen(maps, people, seed, unfinishable);
  if (!gen.write(dir)) {
    std::fprintf(stderr, "mkworld: cannot write into %s\n", qPrintable(dir));
    return 2;
  }
  return 0;
}
