#pragma once
#include <QString>
#include <QStringList>
#include <vector>
#include <functional>

struct GameState;

struct Game;
struct CheckReport;

// Reads SAVE<n>.DAT and TAKARA<n>.DAT of slot text n into the game state and returns the hero
// name of line 1 (the caller decides whether to use it). Faults raise DataError. A slot never
// played (slots 1..8 with an empty name) is never loaded for play; its position is not checked.
// The folder of slot text n: the template 0 is part of the game, the others may live apart.
QString SlotFolder(const GameState& s, const QString& slotText);
QString LoadSlot(Game& g, const QString& slotText);
class TextRecordFile;
// SAVE<n>.DAT or TAKARA<n>.DAT of slot text n opened for reading: the template's as a data file
// of the game, the others only as regular files of the slots' folder, never through a link.
TextRecordFile OpenSlotFile(const GameState& s, const QString& slotText, const QString& name);

// Files of one slot (saves, journal, record, report page) whose names differ only in case, in
// the slots' folder: each list starts with the one the game uses; the others are left alone.
std::vector<QStringList> CaseClashes(const QString& saveDir);
// The start-up's message about them, naming both files.
QString CaseClashNotice(const QString& saveDir, const std::vector<QStringList>& clashes);

// Writes both files of the slot as a pair: afterwards the slot holds either both old files or
// both new ones, also when the program is killed at any moment (see docs/savefiles.md).
// Returns false with a reason in words a player understands when the new pair was not put in
// place; the old files then stay as they were.
bool SaveGame(Game& g, const QString& slotText, QString* error = nullptr);

// Finishes or undoes a save of slots 1..8 that was cut off, and removes leftover temporary
// files, in the folder of the slots (`saveDir`). Run before the slots are read. A pair that
// cannot be finished raises DataError, or with a report is recorded there.
void RecoverSaves(const QString& saveDir, CheckReport* report = nullptr);

// Whether a hero name can be stored: no double quote, every character in code page 932.
bool NameStorable(const QString& name);

// The steps of a save, in order, for tests: the hook runs before each step and may return an
// errno value to make that step fail as the system would (or end the process there).
enum class SaveStep { WriteSave, WriteChests, SyncFolder, WriteJournal, RenameSave, RenameChests, DropJournal };
extern std::function<int(SaveStep)> saveStepHook;
