#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

// Where the game folder is when the command line names none: beside the program when a DATA3
// folder is there (a folder run in place), otherwise the installed one at `installedPath`
// (relative to the program's folder). `installed` tells the caller to keep saves out of it.
struct GameFolderLocation {
  QString path;
  bool installed = false;
};
GameFolderLocation FindGameFolder(const QString& programDir, const QString& installedPath);

// The largest whole-number scale 1..6 at which a window of `content` (its size at scale 1) plus
// the window system's `frame` (which does not scale) fits the screen's available area; never
// below 1.
int FittingScale(QSize available, QSize content, QSize frame);

// Where the eight save slots live: the game folder's DATA3 (`dataDir`), unless the game is
// installed or DATA3 cannot be written; then `userDir` (the user's data folder), where each slot
// missing there is first copied from the shipped empty one. `notice` is set when a game folder
// run in place had to move its saves (to tell the player once), `problem` when the user's folder
// could not be made either (the slots then stay where they are, and saving will say why).
struct SaveFolderChoice {
  QString dir;
  QString notice;
  QString problem;
};
SaveFolderChoice ChooseSaveFolder(const QString& dataDir, bool installed, const QString& userDir);

// Whether both IPA Gothic fonts are among the installed font families. Font families are
// listed under the name of the desktop's language, so each is known by its English and its
// Japanese name.
bool JapaneseFontsInstalled(const QStringList& families);
