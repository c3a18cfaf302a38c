#pragma once
#include "shell/game.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

// A minimal but complete game folder: tables, coordinates, the template and eight slots.
inline void writeBasicFolder(GameFolder& f) {
  f.put("DATA3/FOOD.DAT", "\"みず\",2,5\n\"パン\",9,16\n");
  f.put("DATA3/ITEM.DAT", "\"銀の鍵\"\n\"金の鍵\"\n");
  QString levels;
  for (int i = 1; i <= 51; ++i) levels += QStringLiteral("%1,%2\n").arg(40 + i).arg((i - 1) * 10);
  f.put("DATA3/LEVEL.DAT", levels);
  f.put("GRA3/mapban.dat", "1\n98\n");
  f.put("GRA3/mapxy.dat", "0,0\n3,2\n");
  f.put("GRA3/ch1xy.dat", "0,0\n1,0\n");
  // A monster cell for every MON file number and a glyph cell for every glyph the engine draws.
  QString monsters = QStringLiteral("0,0\n1,0\n"), glyphs;
  for (int k = 3; k <= 64; ++k) monsters += QStringLiteral("%1,%2\n").arg((k - 1) % 16).arg((k - 1) / 16);
  for (int k = 0; k <= 36; ++k) glyphs += QStringLiteral("%1,0\n").arg((k + 5) % 37);
  f.put("GRA3/moncxy.dat", monsters);
  f.put("GRA3/numxy.dat", glyphs);
  f.put("DATA3/SAVE0.DAT", "\"\",1,30,0,50,0,1\n\"301\",10,6,\"301\"\n1,2,0,0,0,0,0,0\n1,0,0,0,0,0,0,0\n0,0,0,0,0,0\n");
  f.put("DATA3/TAKARA0.DAT", "1,100,0\n2,1,1\n3,2,-1\n");
  for (int i = 1; i <= 8; ++i) {
    f.put(QStringLiteral("DATA3/SAVE%1.DAT").arg(i),
          i == 3 ? "\"ゆうしゃ\",7,40,500,123,1,2\n\"250\",3,4,\"305\"\n2,0,0,0,0,0,0,0\n2,1,0,0,0,0,0,0\n21,0,23,0,0,0\n"
                 : "\"\",1,30,0,0,0,1\n\"301\",10,6,\"301\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n");
    f.put(QStringLiteral("DATA3/TAKARA%1.DAT").arg(i), i == 3 ? "1,100,-1\n" : "");
  }
  // Two plain maps: the town of the template and the field of slot 3.
  for (const char* id : {"301", "250"}) {
    QString map = QStringLiteral("0,0,0,0\n\"マップ%1\"\n0,0\n0,\"1\",\"1\",\"1\",\"1\"\n").arg(QString::fromLatin1(id));
    for (int r = 0; r < 12; ++r) map += QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n");
    for (int w = 0; w < 4; ++w) map += QStringLiteral("0,0,0,0,0\n");
    for (int c = 0; c < 6; ++c) map += QStringLiteral("0,0,0\n");
    const QString still = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    map += QStringLiteral("\"0\",\"\",\"\"\n") + still + QStringLiteral("\"0\",0,0,0,0,0,0,0,0\n") + still;
    f.put(QStringLiteral("MAP3/MAP%1.DAT").arg(QString::fromLatin1(id)), map);
  }
}

// The basic folder with a Game whose random and dialogs are test ports.
struct Fixture {
  GameFolder folder{false};
  Game g;
  SeededRandom random{7};
  ScriptedDialogs dialogs;
  NoPause pause;
  NoHelp help;
  Fixture() {
    writeBasicFolder(folder);
    g.random = &random;
    g.dialogs = &dialogs;
    g.pause = &pause;
    g.help = &help;
  }
};

