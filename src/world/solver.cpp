// The world checker: the order of its parts and the figures it prints. The world as the search
// sees it is in solverworld.h, the parts' shared state in solversearch.h.
#include "world/solver.h"

#include <malloc.h>

#include <cmath>
#include <vector>

#include "world/solversearch.h"

namespace worldcheck {

// The parts run in a fixed order: the checks that need no search, then the exploration, then the
// route. The route search runs only when exploration was cut short or found the master reachable.
// It also produces the playing-time estimate, since shortestRoute ends by calling estimate.
void Solver::run() {
  staticFaults();
  explore();
  // When exploration stopped at a bound, completable is decided by the route search alone, and
  // only when mayFinish_ allows it. Without that search the world stays unproven.
  if (truncated_) {
    // The route search alone may still show that the master can be reached; it gets the
    // memory of the unfinished search.
    releaseSearch();
    if (mayFinish_) shortestRoute(true);
    // A greedy route proves the master reachable; no route leaves completable false, and summary
    // then reports the cut-off or the unreachable master.
    rep_.completable = rep_.routeFound;
  } else if (rep_.completable) {
    shortestRoute();
    if (!rep_.routeFound) rep_.notes << u8("最後の導師まで行けますが、最短の道は求められませんでした");
  }
  // Only the readable route lines are dropped here; the key presses in moves are governed by
  // wantMoves inside shortestRoute.
  if (!opt_.wantRoute) rep_.route.clear();
}

void Solver::releaseSearch() {
  // Swapping with an empty vector releases the capacity itself, which clear() would keep.
  std::vector<std::vector<Edge>>().swap(out_);
  std::vector<int>().swap(nodeRegion_);
  std::vector<int>().swap(nodeProg_);
  nodeIndex_ = IndexSet();
  malloc_trim(0);  // hand the freed edge lists back, so that the memory bound sees them gone
}

}  // namespace worldcheck

using namespace worldcheck;

QStringList WorldReport::summary(const WorldOptions& o) const {
  QStringList s;
  s << QStringLiteral("地図 %1 (着ける %2)、宝箱 %3 (着ける %4)、人物 %5 (話しかけられる %6)")
           .arg(maps)
           .arg(mapsReached)
           .arg(chests)
           .arg(chestsReached)
           .arg(people)
           .arg(peopleReached);
  s << QStringLiteral("探索: 進み具合 %1 通り、状態 %2 (うち行き詰まり %3)").arg(progressStates).arg(searchNodes).arg(deadNodes);
  s << notes;
  // A cut-off search that did not prove the world unfinishable may neither claim nor deny
  // completion, so no route figures follow.
  if (!completable && cutOff && !unfinishable) {
    s << QStringLiteral("最後の導師まで行けるかどうかは、証明できませんでした");
    return s;
  }
  if (!completable) {
    s << QStringLiteral("最後の導師まで行けません");
    return s;
  }
  // A completable world can still lack a route, when the route search hit its own bound.
  if (!routeFound) return s;
  s << (routeShortest ? QStringLiteral("最短の道: %1 歩 (地図の切り替え %2 回)") : QStringLiteral("見つけた道 (最短とは限りません): %1 歩 (地図の切り替え %2 回)"))
           .arg(routeSteps)
           .arg(routeMapChanges);
  // The period printed is encounterPeriod + 1 glides: the default 20 gives a check every 21 steps.
  s << QStringLiteral("道の途中の戦い: 約 %1 回 (出題数「ふつう」: %2 歩ごとに判定)、最後の問題 %3 回")
           .arg(routeBattles, 0, 'f', 1)
           .arg(o.encounterPeriod + 1)
           .arg(finalBattles);
  if (firstBattleGlides > 0)
    s << QStringLiteral("最初の戦い: モンスターのいる地図に出てから平均 %1 歩 (約 %2 秒)、9 割は %3 歩 (約 %4 秒) までに")
             .arg(std::lround(firstBattleGlides))
             .arg(std::lround(firstBattleGlides * kSecondsPerStep))
             .arg(firstBattleGlides90)
             .arg(std::lround(double(firstBattleGlides90) * kSecondsPerStep));
  if (goldPaid > 0)
    s << QStringLiteral("お金: 交換で %1G 払う。宝箱と買い取りで %2G").arg(goldPaid).arg(goldFound);
  // 1 / kRightShare is the answers per battle; a right share of 0.5 would print 2.0.
  s << QStringLiteral("見積もりの前提: 正解は答えの %1 % (戦い 1 回に約 %2 回答える)、1 回答えるのに %3 秒、1 歩 %4 秒。宿屋、食べ物、負けて町に戻る道は数えない")
           .arg(std::lround(kRightShare * 100))
           .arg(1 / kRightShare, 0, 'f', 1)
           .arg(kSecondsPerAnswer)
           .arg(kSecondsPerStep);
  s << QStringLiteral("レベル上げ: 地図に入る前に、その地図でいちばん強いグループのまちがい %1 回に耐える最大体力まで。"
                      "戦うのはそれまでに着いた地図のうち 1 回の経験値がいちばん多い所")
           .arg(kWrongAnswersSurvived);
  for (const PlayEstimate& e : estimates) {
    QString line = QStringLiteral("%1: レベル上げの戦い %2 回 (最後にレベル %3").arg(e.name).arg(e.levellingBattles).arg(e.finalLevel);
    if (e.worstBattles > 0) line += QStringLiteral("、いちばん多いのは MAP%1 の前の %2 回").arg(e.worstMap).arg(e.worstBattles);
    line += QStringLiteral(")");
    if (e.goldBattles > 0)
      line += QStringLiteral("、お金を稼ぐ戦い %1 回").arg(e.goldBattles);
    // Rounds to whole minutes first: 4500 seconds gives 75 minutes, printed as 1 hour 15 minutes.
    auto hours = [](double seconds) {
      const long minutes = std::lround(seconds / 60);
      return minutes >= 60 ? QStringLiteral("%1 時間 %2 分").arg(minutes / 60).arg(minutes % 60) : QStringLiteral("%1 分").arg(minutes);
    };
    line += QStringLiteral("、戦いは合わせて約 %1 回、遊ぶ時間 約 %2 (戦い %3、歩く %4)")
                .arg(std::lround(e.battles))
                .arg(hours(e.seconds), hours(e.seconds - e.walkSeconds), hours(e.walkSeconds));
    if (e.firstLevelBattles > 0) line += QStringLiteral("、最初のレベルアップは %1 回目の戦い").arg(e.firstLevelBattles, 0, 'f', 1);
    if (e.levelOutOfReach) line += QStringLiteral("。レベル 50 でも体力が足りない地図があります");
    if (e.nowhereToLevel) line += QStringLiteral("。モンスターのいる地図に着く前に、レベルかお金の足りない所があります");
    s << line;
  }
  return s;
}

WorldReport CheckWorld(const QString& gameFolder, const WorldOptions& options) {
  // The clock starts before the world is read and is handed to the solver with the options.
  const auto started = std::chrono::steady_clock::now();
  WorldReport report;
  World w;
  // A world that cannot be loaded returns the report as loadWorld left it, with no search.
  if (!loadWorld(w, gameFolder, report, options.peopleStandStill)) return report;
  Solver solver(w, report, options, started);
  solver.run();
  return report;
}
