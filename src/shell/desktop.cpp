/*
 * Decides where the game folder and save slots live, how large the window is drawn and whether the
 * needed fonts are present; each function stands alone and returns its decision to the caller.
 */
#include "shell/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "text/gamefiles.h"

GameFolderLocation FindGameFolder(const QString& programDir, const QString& installedPath) {
  // A DATA3 folder beside the program wins even when an installed path is given, and an empty
  // installedPath always means running in place.
  if (gamefiles::exists(programDir, QStringLiteral("DATA3")) || installedPath.isEmpty())
    return {QDir(programDir).absolutePath(), false};
  // A relative installedPath is resolved against programDir and cleaned of . and ..; if the result
  // is no existing folder, the program's own folder is used, not marked installed.
  const QString installed = QDir::cleanPath(QDir(programDir).absoluteFilePath(installedPath));
  if (QFileInfo(installed).isDir()) return {installed, true};
  return {QDir(programDir).absolutePath(), false};
}

int FittingScale(QSize available, QSize content, QSize frame) {
  if (content.width() <= 0 || content.height() <= 0) return 1;
  // Example: available 1920 x 1040, content 320 x 200, frame 20 x 40 gives 5. The check for 5
  // passes because 5 x 200 + 40 = 1040 fits; the check for 6 fails because 6 x 320 + 20 = 1940
  // exceeds 1920.
  int scale = 1;
  while (scale < 6 && (scale + 1) * content.width() + frame.width() <= available.width() &&
         (scale + 1) * content.height() + frame.height() <= available.height())
    ++scale;
  return scale;
}

SaveFolderChoice ChooseSaveFolder(const QString& dataDir, bool installed, const QString& userDir) {
  SaveFolderChoice c;
  c.dir = dataDir;
  if (!installed && QFileInfo(dataDir).isWritable()) return c;
  QString dir = userDir;
  if (!dir.endsWith(u'/')) dir += u'/';
  bool copied = false;
  if (!QDir().mkpath(dir)) {
    c.problem = QStringLiteral("冒険の書を記録するフォルダー %1 を作れません。").arg(QDir::toNativeSeparators(dir));
    return c;
  }
  for (int n = 1; n <= 8; ++n) {
    for (const QString& base : {QStringLiteral("SAVE%1.DAT"), QStringLiteral("TAKARA%1.DAT")}) {
      const QString name = base.arg(n);
      // A slot file already in the user's folder is never overwritten, and one missing from DATA3
      // is skipped rather than treated as a fault.
      if (gamefiles::exists(dir, name)) continue;
      const QString from = gamefiles::resolve(dataDir, name);
      if (!QFileInfo(from).isFile()) continue;
      if (!QFile::copy(from, dir + name)) {
        c.problem = QStringLiteral("冒険の書 %1 を %2 に用意できません。").arg(name, QDir::toNativeSeparators(dir));
        return c;
      }
      // A copy keeps the read-only mode of an installed file.
      QFile::setPermissions(dir + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
      copied = true;
    }
  }
  c.dir = dir;
  // Later runs find the copies already present, so copied stays false and only the run that moved
  // the saves gets the notice.
  if (!installed && copied)
    c.notice = QStringLiteral("ゲームのフォルダー %1 には書きこめないので、冒険の書は %2 に記録します。")
                   .arg(QDir::toNativeSeparators(dataDir), QDir::toNativeSeparators(dir));
  return c;
}

bool JapaneseFontsInstalled(const QStringList& families) {
  auto any = [&](const QString& english, const QString& japanese) {
    return families.contains(english, Qt::CaseInsensitive) || families.contains(japanese, Qt::CaseInsensitive);
  };
  return any(QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")) &&
         any(QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"));
}
