// Entering a map (read, parse, full redraw) and a full redraw against copying the same bytes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "shell/game.h"
#include "shell/windowmodel.h"
#include "text/cp932.h"
#include "world/mapcontrols.h"
#include "world/mapfile.h"
#include "world/render.h"

namespace {

struct World {
  QTemporaryDir dir;
  Game g;
  WindowModel main{QStringLiteral("Rpgw")};

  World() {
    QDir(dir.path()).mkpath(QStringLiteral("MAP3"));
    g.st.mapDir = dir.path() + QStringLiteral("/MAP3/");
    for (int t = 0; t <= 120; ++t) {
      g.st.tileSheetCol(t) = int16(t % 16);
      g.st.tileSheetRow(t) = int16(t / 16 % 4);
    }
    for (int i = 0; i <= 50; ++i) {
      g.st.spriteSheetCol(i) = int16(i % 16);
      g.st.spriteSheetRow(i) = int16(i / 16 % 2);
    }
    g.sheets.tiles = QImage(512, 128, QImage::Format_RGB32);
    g.sheets.tiles.fill(0xFF336699u);
    g.sheets.sprites = QImage(512, 64, QImage::Format_RGB32);
    g.sheets.sprites.fill(0xFF000000u);
    g.sheets.masks = QImage(512, 64, QImage::Format_RGB32);
    g.sheets.masks.fill(0xFFFFFFFFu);
    g.main = &main;
    g.st.heroLevel = 1;
    AddMapControls(main, g);

    QStringList lines{QStringLiteral("302,303,304,305"), QStringLiteral("\"はじまりの村\""), QStringLiteral("0,0"),
                      QStringLiteral("1,\"1\",\"2\",\"3\",\"4\"")};
    for (int r = 1; r <= 12; ++r) {
      QStringList cells;
      for (int c = 1; c <= 20; ++c) cells << QString::number((c * 7 + r * 3) % 60 + 1);
      lines << cells.join(u',');
    }
    for (int i = 0; i < 4; ++i) lines << QStringLiteral("0,0,0,0,0");
    for (int i = 0; i < 6; ++i) lines << QStringLiteral("0,0,0");
    lines << QStringLiteral("\"1\",\"宿屋\",\"10\"") << QStringLiteral("3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3");
    lines << QStringLiteral("\"2\",1,2,3,4,5,6,7,8") << QStringLiteral("5,3,5,3,5,3,5,3,5,3,5,3,5,3,5,3");
    lines << QStringLiteral("\"5\",\"こんにちは\",\"いい天気だね\"")
          << QStringLiteral("10,4,11,4,12,4,12,5,12,6,11,6,10,6,10,5");
    lines << QStringLiteral("\"6\",\"北 森\",\"\"") << QStringLiteral("8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8");
    QFile f(g.st.mapDir + QStringLiteral("MAP301.DAT"));
    f.open(QIODevice::WriteOnly);
    f.write(cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    f.close();
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 6;
    g.st.heroRow = 6;
    g.st.travelMode = 1;
  }
};

void BM_EnterMap(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    EnterMap(w.g);
    benchmark::DoNotOptimize(w.g.map.screen.constBits());
  }
}
BENCHMARK(BM_EnterMap)->Unit(benchmark::kMicrosecond);

void BM_LoadMapFile(benchmark::State& state) {
  World w;
  for (auto _ : state) LoadMapFile(w.g, QStringLiteral("301"));
}
BENCHMARK(BM_LoadMapFile)->Unit(benchmark::kMicrosecond);

// 480 tile copies (both passes) plus the figures.
void BM_RedrawMap(benchmark::State& state) {
  World w;
  EnterMap(w.g);
  for (auto _ : state) {
    RedrawMap(w.g);
    benchmark::DoNotOptimize(w.g.map.screen.constBits());
  }
  state.SetBytesProcessed(state.iterations() * 2 * 640 * 384 * 4);
}
BENCHMARK(BM_RedrawMap)->Unit(benchmark::kMicrosecond);

// The same bytes as the tiles of a full redraw: two whole images.
void BM_MemcpySameBytes(benchmark::State& state) {
  const std::size_t n = 640 * 384 * 4;
  std::vector<unsigned char> src(n, 1), a(n), b(n);
  for (auto _ : state) {
    std::memcpy(a.data(), src.data(), n);
    std::memcpy(b.data(), src.data(), n);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
