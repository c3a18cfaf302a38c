#include "world/render.h"

#include "world/mapfile.h"
#include "world_fixture.h"

namespace {

constexpr QRgb kBlack = 0xFF000000u;

TEST(Blit, CopyAndThenXorAndClipping) {
  QImage src(64, 32, QImage::Format_RGB32);
  src.fill(qRgb(0x0F, 0xF0, 0x33));
  src.setPixel(33, 0, qRgb(0xFF, 0xFF, 0xFF));
  QImage dst(40, 40, QImage::Format_RGB32);
  dst.fill(qRgb(0xAA, 0xAA, 0xAA));

  Blit32(dst, 0, 0, src, 0, 0, RasterOp::And);
  EXPECT_EQ(dst.pixel(0, 0), qRgb(0x0A, 0xA0, 0x22));
  Blit32(dst, 0, 0, src, 0, 0, RasterOp::Xor);
  EXPECT_EQ(dst.pixel(31, 31), qRgb(0x05, 0x50, 0x11));
  EXPECT_EQ(dst.pixel(32, 0), qRgb(0xAA, 0xAA, 0xAA));  // outside the block
  Blit32(dst, 0, 0, src, 32, 0, RasterOp::Copy);
  EXPECT_EQ(dst.pixel(1, 0), qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(qAlpha(dst.pixel(1, 0)), 255);

  // Blocks hanging over any edge of either image draw only their inside part.
  dst.fill(qRgb(1, 2, 3));
  Blit32(dst, 30, -20, src, 0, 0, RasterOp::Copy);
  EXPECT_EQ(dst.pixel(39, 11), qRgb(0x0F, 0xF0, 0x33));
  EXPECT_EQ(dst.pixel(39, 12), qRgb(1, 2, 3));
  EXPECT_EQ(dst.pixel(29, 0), qRgb(1, 2, 3));
  Blit32(dst, 0, 0, src, 48, 16, RasterOp::Copy);
  EXPECT_EQ(dst.pixel(15, 15), qRgb(0x0F, 0xF0, 0x33));
  EXPECT_EQ(dst.pixel(16, 15), qRgb(1, 2, 3));
  EXPECT_EQ(dst.pixel(15, 16), qRgb(1, 2, 3));
  Blit32(dst, -100, -100, src, 0, 0, RasterOp::Copy);
  Blit32(dst, 0, 0, src, 1000, 0, RasterOp::Copy);
}

class RenderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MapText m;
    m.setTile(6, 5, QStringLiteral("3"));
    m.setTile(5, 5, QStringLiteral("2"));
    m.setTile(10, 4, QStringLiteral("5"));
    // A walker of code 7 (sprites 27/28) as entry 1, a sign of code 6 as entry 2.
    m.entries = QStringList{"\"7\",\"やあ\",\"\"", MapText::path(kWalk), "\"6\",0,0,0,0,0,0,0,0",
                            MapText::path(15, 2)};
    writeMap(QStringLiteral("301"), m);
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 5;
    g.st.heroRow = 5;
    g.st.travelMode = 1;
    EnterMap(g);
    pause.frames = 0;
    shownCount = 0;
  }
  const std::vector<std::pair<int, int>> kWalk{{10, 4}, {11, 4}, {12, 4}, {12, 5}, {12, 6}, {11, 6}, {10, 6}, {10, 5}};
};

TEST_F(RenderTest, RedrawKeepsSpritesOffTheBackingImage) {
  bool timerDuringDrawing = true;
  g.mapShown = [&] { timerDuringDrawing = timerOn(); ++shownCount; };
  g.st.heroDirection = 2;
  g.st.heroFrame = 1;
  RedrawMap(g);
  EXPECT_FALSE(timerDuringDrawing);
  EXPECT_TRUE(timerOn());
  EXPECT_EQ(shownCount, 1);
  // Screen: tiles with the hero (right, frame 1: sprite 5) and the people on them.
  EXPECT_EQ(middle(g.map.screen, 5, 5), SpriteColour(5));
  EXPECT_EQ(corner(g.map.screen, 5, 5), DrawnTile(2));
  EXPECT_EQ(middle(g.map.screen, 10, 4), SpriteColour(27));
  EXPECT_EQ(middle(g.map.screen, 15, 2), SpriteColour(25));
  EXPECT_EQ(g.st.heroFrame, 2);
  // Backing image: tiles only.
  EXPECT_EQ(middle(g.map.backing, 5, 5), DrawnTile(2));
  EXPECT_EQ(middle(g.map.backing, 10, 4), DrawnTile(5));
  EXPECT_EQ(middle(g.map.backing, 6, 5), DrawnTile(3));
}

TEST_F(RenderTest, SpritesNeverEraseWhatIsBelow) {
  QImage& s = g.map.screen;
  DrawTileAt(g, s, 1, 1, 9);
  DrawSpriteAt(g, s, 0, 0, 3);
  DrawSpriteAt(g, s, 8, 0, 4);
  EXPECT_EQ(s.pixel(8, 8), SpriteColour(3));    // first figure, outside the second
  EXPECT_EQ(s.pixel(16, 16), SpriteColour(4));  // both figures: the second one's mask wins
  EXPECT_EQ(s.pixel(30, 30), DrawnTile(9));
}

TEST_F(RenderTest, PeopleAreDrawnOnTheirFirstStepNotTakenByTheHero) {
  // The hero stands on steps 1 and 2 of the walker: it is drawn on step 3; eventGrid stays.
  g.st.heroGrid(10, 4) = 1;
  g.st.heroGrid(11, 4) = 1;
  DrawEventSprites(g);
  EXPECT_EQ(g.st.eventStep(1), 3);
  EXPECT_EQ(middle(g.map.screen, 12, 4), SpriteColour(27));
  EXPECT_EQ(middle(g.map.backing, 12, 4), SpriteColour(27));
  EXPECT_EQ(g.st.eventGrid(10, 4), 1);
  // From step 8 the walk wraps to step 1.
  g.st.heroGrid(10, 4) = 0;
  g.st.heroGrid(11, 4) = 0;
  g.st.heroGrid(10, 5) = 1;
  g.st.eventStep(1) = 8;
  DrawEventSprites(g);
  EXPECT_EQ(g.st.eventStep(1), 1);
}

TEST_F(RenderTest, HeroGlidesInFourFramesOnTheScreenOnly) {
  const QImage backingBefore = g.map.backing.copy();
  std::vector<QRgb> seen;
  pause.onFrame = [&](int i) { seen.push_back(g.map.screen.pixel(4 * 32 + 8 * i + 16, 4 * 32 + 16)); };
  g.st.prevCol = 5;
  g.st.prevRow = 5;
  g.st.heroCol = 6;
  g.st.heroDirection = 2;
  AnimateHeroStep(g);
  EXPECT_EQ(pause.frames, 4);
  EXPECT_EQ(shownCount, 5);
  ASSERT_EQ(seen.size(), 4u);
  for (QRgb c : seen) EXPECT_EQ(c, SpriteColour(5));  // right, frame 1
  EXPECT_EQ(middle(g.map.screen, 5, 5), DrawnTile(2));  // the old cell is bare again
  EXPECT_EQ(middle(g.map.screen, 6, 5), SpriteColour(5));
  EXPECT_EQ(g.map.backing, backingBefore);
  EXPECT_EQ(g.st.heroGrid(5, 5), 0);
  EXPECT_EQ(g.st.heroGrid(6, 5), 1);
  EXPECT_EQ(g.st.heroFrame, 2);
  EXPECT_EQ(g.st.stepsSinceCheck, 1);

  // A step that changes nothing draws nothing and counts nothing.
  g.st.prevCol = 6;
  AnimateHeroStep(g);
  EXPECT_EQ(pause.frames, 4);
  EXPECT_EQ(g.st.stepsSinceCheck, 1);

  // The step that passes encounterPeriod starts the count again.
  g.st.stepsSinceCheck = g.st.encounterPeriod;
  g.st.prevCol = 5;
  AnimateHeroStep(g);
  EXPECT_EQ(g.st.stepsSinceCheck, 0);
}

TEST_F(RenderTest, TicksDuringAGlideRunOnceAfterIt) {
  pause.onFrame = [&](int i) {
    if (i == 2) {
      OnMapTimer(g);
      OnMapTimer(g);
      EXPECT_EQ(g.mapClock.eventTurn, 0);  // nothing ran inside the glide
      EXPECT_EQ(g.st.heroFrame, 2);
    }
  };
  g.st.prevCol = 5;
  g.st.prevRow = 5;
  g.st.heroCol = 6;
  g.st.heroDirection = 2;
  AnimateHeroStep(g);
  EXPECT_FALSE(g.mapClock.tickQueued);
  EXPECT_EQ(g.mapClock.eventTurn, 1);  // exactly one tick followed
  EXPECT_EQ(g.st.heroFrame, 1);        // its idle frame toggled once
  EXPECT_EQ(g.st.eventStep(1), 2);     // and moved the walker once
  EXPECT_EQ(pause.frames, 8);
}

TEST_F(RenderTest, PeopleWalkTheirPathAndWaitForTheHero) {
  g.st.animationPaused = 0;
  MoveNextEvent(g);  // turn 1: the walker steps from (10, 4) to (11, 4)
  EXPECT_EQ(g.st.eventStep(1), 2);
  EXPECT_EQ(g.st.eventGrid(10, 4), 0);
  EXPECT_EQ(g.st.eventGrid(11, 4), 1);
  EXPECT_EQ(pause.frames, 4);
  EXPECT_EQ(middle(g.map.screen, 11, 4), SpriteColour(27));
  EXPECT_EQ(middle(g.map.screen, 10, 4), DrawnTile(5));
  EXPECT_EQ(middle(g.map.backing, 11, 4), DrawnTile(1));

  // Turns 2..4: a sign and two empty entries use their turns without moving.
  for (int i = 0; i < 3; ++i) MoveNextEvent(g);
  EXPECT_EQ(g.mapClock.eventTurn, 4);
  EXPECT_EQ(pause.frames, 4);

  // The hero on the next path cell: the walker waits.
  g.st.heroGrid(12, 4) = 1;
  MoveNextEvent(g);
  EXPECT_EQ(g.mapClock.eventTurn, 1);
  EXPECT_EQ(g.st.eventStep(1), 2);
  EXPECT_EQ(pause.frames, 4);

  // Paused: no turn at all.
  g.st.heroGrid(12, 4) = 0;
  g.st.animationPaused = -1;
  MoveNextEvent(g);
  EXPECT_EQ(g.mapClock.eventTurn, 1);
}

// A glide leaves no copy of the figure behind: not in the cell it leaves while it goes, and not
// in the cell between when a path step spans two cells.
TEST_F(RenderTest, GlidesLeaveNoCopiesBehind) {
  MapText m;
  m.setTile(4, 3, QStringLiteral("3"));
  m.entries = QStringList{"\"7\",\"\",\"\"", MapText::path({{3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 7}, {5, 7}, {5, 3}}),
                          "\"0\",0,0,0,0,0,0,0,0", MapText::path(0, 0)};
  writeMap(QStringLiteral("303"), m);
  g.st.mapId = QStringLiteral("303");
  EnterMap(g);
  QImage tile(32, 32, QImage::Format_RGB32);
  tile.fill(DrawnTile(3));
  // The walker stands on step 8, (5, 3); its next step, (3, 3), lies two cells to the left.
  g.st.eventStep(1) = 8;
  g.st.eventGrid(3, 3) = 0;
  g.st.eventGrid(5, 3) = 1;
  std::vector<bool> bareBetween;
  pause.onFrame = [&](int i) {
    // At its last frame the figure stands on its new cell, and the cell between is bare.
    if (i == 4) bareBetween.push_back(g.map.screen.copy(3 * 32, 2 * 32, 32, 32) == tile);
  };
  g.mapClock.eventTurn = 0;
  g.st.animationPaused = 0;
  MoveNextEvent(g);
  EXPECT_EQ(g.st.eventStep(1), 1);
  EXPECT_EQ(g.map.screen.copy(3 * 32, 2 * 32, 32, 32), tile);
  EXPECT_EQ(bareBetween, std::vector<bool>{true});
  EXPECT_EQ(middle(g.map.screen, 3, 3), SpriteColour(27));
}

TEST_F(RenderTest, EqualPathCellsStandStill) {
  MapText m;
  m.entries = QStringList{"\"7\",\"\",\"\"", MapText::path({{3, 3}, {3, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}}),
                          "\"0\",0,0,0,0,0,0,0,0", MapText::path(0, 0)};
  writeMap(QStringLiteral("302"), m);
  g.st.mapId = QStringLiteral("302");
  EnterMap(g);
  pause.frames = 0;
  g.mapClock.eventTurn = 0;
  g.st.animationPaused = 0;
  MoveNextEvent(g);
  EXPECT_EQ(g.st.eventStep(1), 2);
  EXPECT_EQ(pause.frames, 0);
  EXPECT_EQ(g.st.eventGrid(3, 3), 1);
}

TEST_F(RenderTest, TheFirstTickAfterReactivationRedrawsAll) {
  dialogs.active = false;
  OnMapTimer(g);
  EXPECT_EQ(g.st.animationPaused, -1);
  EXPECT_TRUE(g.mapClock.wasInactive);
  EXPECT_EQ(g.mapClock.eventTurn, 0);  // no one walks while the window is inactive
  EXPECT_EQ(g.mapClock.tickCount, 0);

  g.map.screen.fill(kBlack);
  dialogs.active = true;
  OnMapTimer(g);
  EXPECT_EQ(g.st.animationPaused, 0);
  EXPECT_FALSE(g.mapClock.wasInactive);
  EXPECT_EQ(middle(g.map.screen, 20, 12), DrawnTile(1));
  EXPECT_EQ(g.mapClock.eventTurn, 1);

  // While active, a tick redraws only the figures.
  g.map.screen.fill(kBlack);
  OnMapTimer(g);
  EXPECT_EQ(middle(g.map.screen, 20, 12), kBlack);
  EXPECT_EQ(middle(g.map.screen, 5, 5) != kBlack, true);  // the hero's idle frame, on its tile
  EXPECT_EQ(corner(g.map.screen, 5, 5), DrawnTile(2));
}

// A standing walker's two frames never pile up: each tick draws its cell's tile beneath the
// frame, also while a window stands over the map and no one walks.
TEST_F(RenderTest, IdleFramesOfPeopleDoNotPileUp) {
  // The second frame (sprite 28) a small figure of its own, so that a pile-up shows.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool fig = x < 8 && y < 8;
      g.sheets.sprites.setPixel(12 * 32 + x, 32 + y, fig ? SpriteColour(28) : qRgb(0, 0, 0));
      g.sheets.masks.setPixel(12 * 32 + x, 32 + y, fig ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  dialogs.active = false;
  QImage& s = g.map.screen;
  for (int i = 0; i < 3; ++i) {
    OnMapTimer(g);
    QImage alone = s.copy();
    DrawTileAt(g, alone, 10, 4, 5);
    DrawSpriteAt(g, alone, 9 * 32, 3 * 32, EventSpriteIndex(7, g.st.eventFrame));
    EXPECT_EQ(s.copy(9 * 32, 3 * 32, 32, 32), alone.copy(9 * 32, 3 * 32, 32, 32)) << i;
  }
  EXPECT_EQ(g.mapClock.eventTurn, 0);
}

TEST_F(RenderTest, BlankMapStopsTheFigures) {
  BlankMap(g);
  EXPECT_EQ(g.st.eventSpritesOn, -1);
  EXPECT_TRUE(timerOn());
  for (int c : {1, 5, 20}) {
    EXPECT_EQ(middle(g.map.screen, c, 12), DrawnTile(98));
    EXPECT_EQ(middle(g.map.backing, c, 1), DrawnTile(98));
  }
  const int frame = g.st.heroFrame;
  OnMapTimer(g);
  EXPECT_EQ(g.st.heroFrame, frame);
  EXPECT_EQ(middle(g.map.screen, 5, 5), DrawnTile(98));
  // The glide of a step still runs.
  g.st.prevCol = 5;
  g.st.prevRow = 5;
  g.st.heroCol = 6;
  g.st.heroDirection = 2;
  AnimateHeroStep(g);
  EXPECT_EQ(pause.frames, 4);
}

TEST_F(RenderTest, RenderedMapShowsPeopleButNoHero) {
  const QString out = dir.path() + QStringLiteral("/map.png");
  EXPECT_EQ(RenderMapPng(g, QStringLiteral("301"), out), 0);
  QImage img(out);
  ASSERT_EQ(img.size(), QSize(640, 384));
  EXPECT_EQ(middle(img, 10, 4), SpriteColour(27));
  EXPECT_EQ(middle(img, 5, 5), DrawnTile(2));
  EXPECT_EQ(RenderMapPng(g, QStringLiteral("999"), out), 1);
}

}  // namespace
