// The playing-time estimate of the shortest route, per problem level: levelling, gold, time.
#include <cmath>

#include "battle/problembank.h"
#include "text/gamefiles.h"
#include "world/solversearch.h"
#include "world/terrain.h"

namespace worldcheck {

const Solver::GroupStats& Solver::groupStats(int level, const QString& group) {
  auto it = groupCache_.find({level, group});
  if (it != groupCache_.end()) return it->second;
  GroupStats st;
  if (IsMonNumber(group)) {
    try {
      const ProblemFile f = ReadProblemFile(
          gamefiles::resolve(w_.gameDir, QStringLiteral("MON3%1/%2").arg(level).arg(ProblemFileName(group))));
      const size_t n = f.records.size();
      double finalSum = 0;
      for (size_t i = 0; i < n; ++i) {
        const ProblemRecord& r = f.records[i];
        st.damage += r.damage;
        st.exp += r.exp;
        st.gold += r.gold;
        if (i >= 5) finalSum += r.damage;
      }
      if (n > 0) {
        st.damage /= double(n);
        st.exp /= double(n);
        st.gold /= double(n);
        st.finalDamage = n > 5 ? finalSum / double(n - 5) : st.damage;
      }
    } catch (const DataError&) {
      unreadBanks_ << QStringLiteral("MON3%1/%2").arg(level).arg(ProblemFileName(group));  // --check names the fault
    }
  }
  return groupCache_.emplace(std::make_pair(level, group), st).first->second;
}

// When the first battle comes once the hero walks on a map with monsters: a check every
// `period` glides, at a phase the steps before (in the town) leave even; each check meets a
// monster with the chance of its cell. Glides counted on the route's maps with monsters.
void Solver::firstBattle() {
  std::vector<double> chance;
  for (const RouteEvent& ev : routeEvents_) {
    if (ev.kind != RouteEvent::Glide) continue;
    double p[5];
    slotChances(ev.level, p);
    chance.push_back(p[1] + p[2] + p[3] + p[4]);
  }
  const int period = opt_.encounterPeriod + 1;
  const size_t n = chance.size();
  if (n == 0 || period < 1) return;
  std::vector<double> first(n + 1, 0.0);  // chance that the first battle comes on glide j
  for (int phase = 0; phase < period; ++phase) {
    double none = 1;
    for (size_t j = 1; j <= n; ++j)
      if ((long(j) + phase) % period == 0) {
        first[j] += none * chance[j - 1] / period;
        none *= 1 - chance[j - 1];
      }
  }
  double total = 0, mean = 0, sum = 0;
  for (size_t j = 1; j <= n; ++j) total += first[j];
  if (total <= 0) return;
  for (size_t j = 1; j <= n; ++j) {
    mean += double(j) * first[j] / total;
    sum += first[j] / total;
    if (rep_.firstBattleGlides90 == 0 && sum >= 0.9) rep_.firstBattleGlides90 = long(j);
  }
  rep_.firstBattleGlides = mean;
}

// The playing time of the route for each problem level. The route is walked again in order:
// before a map is entered the hero must have the level its strongest group asks for, and
// before a trade he must have its price; the battles to gain them are fought on the map reached
// so far that gives the most experience a battle (at its best encounter level). The route's
// own battles, and the gold and experience of every battle, count towards both.
void Solver::estimate() {
  const double period = opt_.encounterPeriod + 1;
  firstBattle();
  for (int lv = 1; lv <= 3; ++lv) {
    PlayEstimate& e = rep_.estimates[lv - 1];
    e = PlayEstimate();
    e.name = u8(kLevelNames[lv - 1]);

    struct Profile {
      bool done = false, monsters = false;
      double strongest = 0;           // mean damage of the strongest group the map can pose
      double exp = 0, gold = 0;       // a battle, at the map's best encounter level
      double steps = 0;               // glides a battle there
    };
    std::vector<Profile> profiles(w_.maps.size());
    auto profile = [&](int mi) -> const Profile& {
      Profile& pr = profiles[size_t(mi)];
      if (pr.done) return pr;
      pr.done = true;
      const MapInfo& m = w_.maps[size_t(mi)];
      pr.monsters = m.encounters;
      if (!m.encounters) return pr;
      bool present[10] = {};
      int top = 1;
      for (int i = 0; i < kCellsPerMap; ++i)
        if (!IsWallTile(m.tile[i])) {
          const int d = std::max(m.level[i], 1);
          present[d] = true;
          top = std::max(top, d);
        }
      GroupStats st[5];
      for (int k = 1; k <= 4; ++k) st[k] = groupStats(lv, m.groups[k]);
      for (int k = 1; k <= std::min(top, 4); ++k) pr.strongest = std::max(pr.strongest, st[k].damage);
      for (int d = 1; d <= 9; ++d) {
        if (!present[d]) continue;
        double p[5];
        slotChances(d, p);
        const double chance = p[1] + p[2] + p[3] + p[4];
        double exp = 0, gold = 0;
        for (int k = 1; k <= 4; ++k) {
          exp += p[k] * st[k].exp / chance;
          gold += p[k] * st[k].gold / chance;
        }
        if (exp > pr.exp) {
          pr.exp = exp;
          pr.gold = gold;
          pr.steps = period / chance;
        }
      }
      return pr;
    };

    // Gold of every chest and sale counts as in hand from the start, as the search assumes.
    double exp = double(w_.startExp), gold = double(w_.startGold + rep_.goldFound), extraSteps = 0;
    int best = -1;  // the map where extra battles are fought
    // The battles fought so far, and the one that brings the first level (a share of a battle
    // on the route's glides, whole battles when fighting for a level or gold).
    double fought = 0;
    const double firstLevelNeed = w_.startLevel < 50 ? double(w_.levelExp[w_.startLevel + 1]) : -1;
    auto gain = [&](double battles, double expGained, bool whole) {
      if (e.firstLevelBattles == 0 && firstLevelNeed >= 0 && expGained > 0 && exp + expGained > firstLevelNeed) {
        const double share = battles * (firstLevelNeed - exp) / expGained;
        e.firstLevelBattles = fought + (whole ? std::floor(share) + 1 : std::max(share, 0.0));
      }
      fought += battles;
      exp += expGained;
    };
    auto fight = [&](int n) {
      const Profile& b = profiles[size_t(best)];
      gain(n, n * b.exp, true);
      gold += n * b.gold;
      extraSteps += n * b.steps;
    };
    auto require = [&](double damage, int mapId) {
      if (damage <= 0) return;
      const double hp = kWrongAnswersSurvived * damage;
      int level = 1;
      while (level < 50 && !(w_.levelMaxHp[level] > hp)) ++level;
      if (!(w_.levelMaxHp[level] > hp)) e.levelOutOfReach = true;
      e.finalLevel = std::max(e.finalLevel, level);
      if (level <= w_.startLevel) return;
      const double need = double(w_.levelExp[level]) + 1;  // a level comes with more than its threshold
      if (exp >= need) return;
      if (best < 0) {
        e.nowhereToLevel = true;
        return;
      }
      const int n = int(std::ceil((need - exp) / profiles[size_t(best)].exp - 1e-9));
      e.levellingBattles += n;
      fight(n);
      if (n > e.worstBattles) {
        e.worstBattles = n;
        e.worstMap = mapId;
      }
    };
    std::vector<char> entered(w_.maps.size(), 0);
    for (const RouteEvent& ev : routeEvents_) {
      const MapInfo& m = w_.maps[size_t(ev.map)];
      switch (ev.kind) {
        case RouteEvent::Enter: {
          if (entered[size_t(ev.map)]) break;
          entered[size_t(ev.map)] = 1;
          const Profile& pr = profile(ev.map);
          if (!pr.monsters) break;
          require(pr.strongest, m.id);
          if (pr.exp > 0 && (best < 0 || pr.exp > profiles[size_t(best)].exp)) best = ev.map;
          break;
        }
        case RouteEvent::Glide: {
          double p[5];
          slotChances(ev.level, p);
          double expGained = 0;
          for (int k = 1; k <= 4; ++k) {
            const GroupStats& st = groupStats(lv, m.groups[k]);
            expGained += p[k] * st.exp / period;
            gold += p[k] * st.gold / period;
          }
          gain((p[1] + p[2] + p[3] + p[4]) / period, expGained, false);
          break;
        }
        case RouteEvent::Pay:
          if (gold < double(ev.gold)) {
            if (best < 0 || profiles[size_t(best)].gold <= 0) {
              e.nowhereToLevel = true;
            } else {
              const int n = int(std::ceil((double(ev.gold) - gold) / profiles[size_t(best)].gold - 1e-9));
              e.goldBattles += n;
              fight(n);
            }
          }
          gold -= double(ev.gold);
          break;
      }
    }
    if (masterMap_ >= 0) require(groupStats(lv, w_.maps[size_t(masterMap_)].groups[4]).finalDamage, w_.maps[size_t(masterMap_)].id);
    e.extraSteps = std::lround(extraSteps);
    e.walkSeconds = (double(rep_.routeSteps) + extraSteps) * kSecondsPerStep;
    e.battles = rep_.routeBattles + e.levellingBattles + e.goldBattles + rep_.finalBattles;
    e.seconds = e.walkSeconds + e.battles / kRightShare * kSecondsPerAnswer;
  }
  if (!unreadBanks_.isEmpty()) {
    QString list = unreadBanks_.mid(0, 6).join(u8("、"));
    if (unreadBanks_.size() > 6) list += u8(" ほか %1").arg(unreadBanks_.size() - 6);
    rep_.notes << u8("見積もりに使う問題ファイルが読めず、ダメ－ジと経験値とお金を 0 として数えました: %1").arg(list);
  }
}

}  // namespace worldcheck
