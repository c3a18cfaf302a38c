#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace pixelart {

constexpr int kSize = 32;           // one picture
constexpr int kSheetCols = 16;
constexpr int kSheetRows = 4;
constexpr int kMonsters = kSheetCols * kSheetRows;

// Reads the picture sources (palette, emblem font, shapes, parts, monsters, portraits) from the
// given files, which may refer to each other's definitions. Throws ArtError.
class Library {
 public:
  void read(const QString& path);
  // Monster k (1..64) in cell ((k-1) mod 16, (k-1) div 16), black background.
  QImage monsterSheet() const;
  // A named portrait on a transparent background.
  QImage portrait(const QString& name) const;
  // Every monster's number and name, one per line, for the review of the sheet.
  QStringList monsterNames() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
  Impl& impl();
};

}  // namespace pixelart
