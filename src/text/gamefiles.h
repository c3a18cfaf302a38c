#pragma once
#include <QByteArray>
#include <QString>

// File names inside the game folder are matched without regard to case: game folders are
// often copied from case-insensitive file systems.
namespace gamefiles {

// `dir` ends in a separator; `name` may contain further separators. Returns the existing path
// whose components match case-insensitively, or dir + name as given when none exists.
QString resolve(const QString& dir, const QString& name);
bool exists(const QString& dir, const QString& name);

// Empty when `path` is a regular file (also through a link) or does not exist; otherwise why
// it cannot be read as data: a folder, a pipe or a device would block or never end.
QString notARegularFile(const QString& path);
// The whole content of a data file. A missing or unreadable file, anything that is not a
// regular file, or a file of more than `largest` bytes (when not negative) raises DataError
// naming the path; `missing` is the message for a missing file.
QByteArray readDataFile(const QString& path, const QString& missing = QString(), qint64 largest = -1);
// readDataFile(resolve(dir, name)) with one look at the disk fewer when the name is spelt as it
// is there; *path gets the path read (or named in the fault).
QByteArray readDataFileIn(const QString& dir, const QString& name, QString* path, const QString& missing = QString(),
                          qint64 largest = -1);

}  // namespace gamefiles
