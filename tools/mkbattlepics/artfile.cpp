/*
 * Reads a UTF-8 picture source into lines with carriage returns removed and hands the lines out
 * through one shared cursor. rawLine takes grid rows as they stand, while statement cuts comments
 * and skips blank lines, so callers mix the two in file order. parseColour turns "#rrggbb" into an
 * opaque value.
 */
#include "artfile.h"

#include <QColor>
#include <QFile>

ArtFile::ArtFile(const QString& path) : path_(path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw ArtError(path, 0, QStringLiteral("cannot read"));
  QString text = QString::fromUtf8(f.readAll());
  text.remove(u'\r');
  lines_ = text.split(u'\n');
}

QString ArtFile::rawLine() {
  if (atEnd()) fail(QStringLiteral("unexpected end of file"));
  return lines_[next_++];
}

QString ArtFile::statement() {
  while (!atEnd()) {
    QString s = lines_[next_++];
    // A comment is '#' followed by a blank; "#rrggbb" is a colour.
    for (int i = 0; i < s.size(); ++i)
      if (s[i] == u'#' && (i + 1 == s.size() || s[i + 1] == u' ') && (i == 0 || s[i - 1] == u' ')) {
        s.truncate(i);
        break;
      }
    s = s.trimmed();
    if (s.isEmpty() || s.startsWith(u'#')) continue;
    return s;
  }
  return {};
}

unsigned parseColour(const ArtFile& f, const QString& text) {
  bool ok = text.size() == 7 && text[0] == u'#';
  const unsigned v = ok ? text.mid(1).toUInt(&ok, 16) : 0;
  if (!ok) f.fail(QStringLiteral("not a colour #rrggbb: ") + text);
  // The alpha byte is set, so "#102030" gives 0xff102030.
  return 0xff000000u | v;
}
