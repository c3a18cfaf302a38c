/*
 * Holds every piece of the running game in one struct built from a single X-macro list. Each
 * X(type, name) entry becomes a value-initialized member here and, in gamestate.cpp, a JSON key of
 * the same name inserted by toJson. Adding, renaming or removing an entry therefore changes the
 * struct and the dump together, so the dump always has one key per member. Any type put in the
 * list needs a matching toJsonValue overload in gamestate.cpp, or toJson does not compile. The
 * shown overloads cover int16, int32, QString, std::vector<int32>, and Table of those element
 * types.
 */
#pragma once
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "shell/table.h"

using int16 = int16_t;
using int32 = int32_t;

// Every field of the running game. Arrays are declared from 0 and used from 1 unless a
// comment says otherwise. Texts start as "", numbers as 0.
// The list drives both the declaration and the JSON dump (fields under their own names).
#define TALORIX_STATE_FIELDS(X)                                                      \
  /* directories and settings */                                                     \
  X(QString, appDir)                                                                 \
  X(QString, dataDir)                                                                \
  X(QString, saveDir) /* slots 1..8: dataDir, or the user's folder */                \
  X(QString, mapDir)                                                                 \
  X(QString, problemDir)                                                             \
  X(QString, graphicsDir)                                                            \
  X(QString, soundDir)                                                               \
  X(QString, helpFile)                                                               \
  X(int16, encounterPeriod)                                                          \
  X(int32, loopsPerSecond)                                                           \
  X(ST(Table<int16, 64>), problemCursor)                                             \
  X(ST(Table<QString, 8>), slotNames)                                                \
  X(int16, selectedSlot)                                                             \
  /* static tables */                                                                \
  X(ST(Table<QString, 31>), foodNames)                                               \
  X(ST(Table<int16, 31>), foodPrices)                                                \
  X(ST(Table<int16, 31>), foodRecovery)                                              \
  X(ST(Table<QString, 31>), itemNames)                                               \
  X(ST(Table<int16, 51>), levelMaxHp)                                                \
  X(ST(Table<int32, 51>), levelExp)                                                  \
  X(ST(Table<int16, 100>), tileNumbers)                                              \
  X(ST(Table<int16, 120>), tileSheetCol)                                             \
  X(ST(Table<int16, 120>), tileSheetRow)                                             \
  X(ST(Table<int16, 50>), spriteSheetCol)                                            \
  X(ST(Table<int16, 50>), spriteSheetRow)                                            \
  X(ST(Table<int32, 65>), monsterSheetCol)                                           \
  X(ST(Table<int32, 65>), monsterSheetRow)                                           \
  X(ST(Table<int32, 40>), glyphSheetCol) /* element 0 used */                        \
  X(ST(Table<int32, 40>), glyphSheetRow)                                             \
  /* the hero */                                                                     \
  X(QString, heroName)                                                               \
  X(int16, heroLevel)                                                                \
  X(int16, heroHp)                                                                   \
  X(int32, heroExp)                                                                  \
  X(int32, heroGold)                                                                 \
  X(int32, savedGold)                                                                \
  X(int16, travelLevel)                                                              \
  X(int16, travelMode)                                                               \
  X(int16, heroDirection)                                                            \
  X(ST(Table<int16, 8>), foodBag) /* element 0: id last removed */                   \
  X(ST(Table<int16, 8>), itemBag)                                                    \
  X(ST(Table<int16, 6>), crests)                                                     \
  /* position and map change */                                                      \
  X(QString, mapId)                                                                  \
  X(int16, mapNumber)                                                                \
  X(int32, heroCol)                                                                  \
  X(int32, heroRow)                                                                  \
  X(int32, prevCol)                                                                  \
  X(int32, prevRow)                                                                  \
  X(QString, homeMapId)                                                              \
  X(int16, arrivalCol)                                                               \
  X(int16, arrivalRow)                                                               \
  /* the loaded map */                                                               \
  X(QString, mapTitle)                                                               \
  X(int16, eastMapId)                                                                \
  X(int16, westMapId)                                                                \
  X(int16, northMapId)                                                               \
  X(int16, southMapId)                                                               \
  X(int16, exitCol)                                                                  \
  X(int16, exitRow)                                                                  \
  X(int16, mapEncounters)                                                            \
  X(ST(Table<QString, 4>), mapMonsterGroups)                                         \
  X(ST(Table<QString, 20, 12>), mapTiles)                                            \
  X(ST(Table<int16, 20, 12>), warpGrid)                                              \
  X(ST(Table<int16, 4>), warpMapId)                                                  \
  X(ST(Table<int16, 4>), warpCol)                                                    \
  X(ST(Table<int16, 4>), warpRow)                                                    \
  X(ST(Table<int16, 20, 12>), treasureGrid)                                          \
  X(ST(Table<int16, 20, 12>), eventGrid)                                             \
  X(ST(Table<int16, 20, 12>), heroGrid)                                              \
  X(ST(Table<QString, 4>), eventCodes)                                               \
  X(ST(Table<QString, 2, 4>), eventTexts)                                            \
  X(ST(Table<int16, 8, 4>), eventPathCol)                                            \
  X(ST(Table<int16, 8, 4>), eventPathRow)                                            \
  X(ST(Table<int16, 4>), eventStep)                                                  \
  X(ST(Table<int16, 8>), shopFoods)                                                  \
  X(int16, eventSpritesOn)                                                           \
  /* the treasure table */                                                           \
  X(ST(Table<int16, 100>), treasureKind)                                             \
  X(ST(Table<int16, 100>), treasureContent)                                          \
  X(ST(Table<int16, 100>), treasureState)                                            \
  X(int16, treasureCount)                                                            \
  /* flow flags and window hand-over */                                              \
  X(int16, commandBusy)                                                              \
  X(int16, animationPaused)                                                          \
  X(int16, keyReady)                                                                 \
  X(int16, endingMode)                                                               \
  X(int16, finalChallengeWon)                                                        \
  X(int16, stepsSinceCheck)                                                          \
  X(int16, heroFrame)                                                                \
  X(int16, eventFrame)                                                               \
  X(int16, footstepPhase)                                                            \
  X(ST(Table<QString, 13>), MessageLines) /* element 0 never shown */                \
  X(int16, messageLineCount)                                                         \
  X(int16, yesNoAnswer)                                                              \
  X(int16, bagSlot)                                                                  \
  X(int16, bagAction)                                                                \
  /* battle and problem banks */                                                     \
  X(int16, battleGroup)                                                              \
  X(int16, battleProblem)                                                            \
  X(int16, timeLeft)                                                                 \
  X(int16, warningPlayed)                                                            \
  X(ST(Table<QString, 4>), loadedGroups)                                             \
  X(ST(Table<int16, 4>), problemCount)                                               \
  X(ST(Table<QString, 2, 10, 4>), problemPart1) /* (form, problem, slot) */          \
  X(ST(Table<QString, 2, 10, 4>), problemPart2)                                      \
  X(ST(Table<int16, 10, 4>), answerCount) /* (problem, slot) */                      \
  X(ST(Table<QString, 10, 10, 4>), answerTexts) /* (answer, problem, slot) */        \
  X(ST(Table<int16, 10, 10, 4>), answerValues)                                       \
  X(ST(Table<QString, 10, 10, 4>), answerMessages)                                   \
  X(ST(Table<int16, 10, 4>), problemTime)                                            \
  X(ST(Table<int16, 10, 4>), problemDamage)                                          \
  X(ST(Table<int16, 10, 4>), problemExp)                                             \
  X(ST(Table<int16, 10, 4>), problemGold)                                            \
  X(ST(Table<QString, 2, 4>), endingTexts)                                           \
  /* sound */                                                                        \
  X(int32, mixerHandle)                                                              \
  X(std::vector<int32>, channelWaves) /* grown on demand */                          \
  X(int32, nextChannel)                                                              \
  X(int16, soundOff)                                                                 \
  X(QString, lastEffect)                                                             \
  X(QString, lastMusicMapId)

// Lets a type with commas pass through the field macro.
#define ST(...) __VA_ARGS__

// Its only members are the listed fields. The dump gives a Table one entry more than its bound in
// each dimension, so the tables are large: problemPart1, Table<QString, 2, 10, 4>, has 3 x 11 x 5
// = 165 strings, and answerTexts has 11 x 11 x 5 = 605. Copying a GameState copies all of them.
struct GameState {
// The braces value-initialize each member without a constructor: numbers become 0, QStrings empty,
// the vector empty, and each Table is value-initialized. This is what lets the list promise that
// texts start as "" and numbers as 0.
#define TALORIX_DECLARE_FIELD(type, name) type name{};
  // ST is defined after the list but before this line, and a macro body is expanded only where it
  // is used, so the order works. An entry like ST(Table<int16, 20, 12>) reaches X as one argument,
  // because its commas sit inside ST's parentheses; it turns into the bare type only after
  // substitution. If a use of the list came before the ST define, ST(...) would be left as an
  // unknown call and fail to compile.
  TALORIX_STATE_FIELDS(TALORIX_DECLARE_FIELD)
#undef TALORIX_DECLARE_FIELD

  // The whole state as JSON, fields under their own names, arrays whole from index 0
  // (nested by dimension for grids).
  QJsonObject toJson() const;
};

// Truth values of flag fields.
constexpr int16 kTrue = -1;
// kTrue is -1, which has every bit set in a two's-complement int16. So ~kFalse equals kTrue, and
// kTrue & x keeps every bit of x.
constexpr int16 kFalse = 0;
