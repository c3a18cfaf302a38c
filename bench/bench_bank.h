#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "text/cp932.h"

// Writes MON31/MON5.DAT, ten problems in the game folder's encoding, into `dir` and returns the
// folder to use as problemDir. `upper` is the upper part's line (a "t" or "g" line).
inline QString WriteBenchBank(const QTemporaryDir& dir, const QString& upper) {
  QString text;
  for (int p = 1; p <= 10; ++p)
    text += QStringLiteral("m %1\r\n").arg(p) + upper +
            QStringLiteral(
                "\r\np\r\ngx+y=5[x-y=1\r\na\r\n60,5,8,7\r\n"
                "x=3[y=2,-1,連立方程式もお手のものか。\r\nx=2[y=3,3,x と y が逆だぞ。\r\ny=2[x=3,1,x を先に書こう。\r\n"
                "x=4[y=1,3,もう一度計算してみよう。\r\n\r\n");
  QDir().mkpath(dir.filePath("MON31"));
  QFile f(dir.filePath("MON31/MON5.DAT"));
  if (f.open(QIODevice::WriteOnly)) f.write(cp932::encode(text));
  return dir.filePath("MON31") + u'/';
}
