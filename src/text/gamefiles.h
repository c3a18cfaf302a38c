#pragma once
#include <QString>

// File names inside the game folder are matched without regard to case: game folders are
// often copied from case-insensitive file systems.
namespace gamefiles {

// `dir` ends in a separator; `name` may contain further separators. Returns the existing path
// whose components match case-insensitively, or dir + name as given when none exists.
QString resolve(const QString& dir, const QString& name);
bool exists(const QString& dir, const QString& name);

}  // namespace gamefiles
