#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The files the game keeps beside the save slots (saves, journals, learning records, report
// pages) are read and written only as regular files of the slots' folder: a link is never
// followed, and a folder, pipe or device in a file's place is refused. Every refusal and every
// failure comes as a sentence for the player that names the file.
namespace slotfiles {

// Empty when `path` is a regular file or nothing; otherwise why it is not used.
QString Refusal(const QString& path);
// A failure with errno `err` on `path`, in words a player understands.
QString Reason(int err, const QString& path);
// `path` as the player sees it: the file name alone.
QString Shown(const QString& path);

// Opens for reading. -1 and a reason when missing (`*missing` set), refused or unreadable.
int OpenRead(const QString& path, QString* why, bool* missing = nullptr);
// Opens for appending (and reading), creating the file when it is missing (`*created` set).
int OpenAppend(const QString& path, QString* why, bool* created = nullptr);
// The whole file, at most `limit` bytes (a larger one is refused). Empty with a reason when it
// cannot be read; `*missing` tells a missing file apart.
QByteArray ReadWhole(const QString& path, qint64 limit, QString* why, bool* missing = nullptr);

// Writes a file anew in one step: the bytes go to "<name>.new" beside it (created afresh,
// never through a link), are synced, and then renamed over the file. Until `commit` the old
// file stays as it was; a replacement dropped unfinished leaves nothing behind.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
  bool begin(const QString& path, QString* why);
  bool write(const QByteArray& bytes);
  bool commit(QString* why);
  void abandon();

 private:
  QString path_, temp_;
  int fd_ = -1;
  int err_ = 0;
};
bool ReplaceWhole(const QString& path, const QByteArray& bytes, QString* why);

// The entry `name` of `folder` (with its separator), links included: the exact spelling when
// it is there, otherwise the first entry that matches without regard to case, otherwise
// folder + name.
QString Find(const QString& folder, const QString& name);
// Every entry of `folder` whose name matches `name` without regard to case, exact spelling first.
QStringList CaseVariants(const QString& folder, const QString& name);
// The same among `entries` (a folder listed once for many names).
QStringList CaseVariantsIn(const QStringList& entries, const QString& name);
// The names in `folder` (links included, "." and ".." left out), sorted.
QStringList Entries(const QString& folder);

}  // namespace slotfiles
