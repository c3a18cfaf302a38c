// mkicons ICON.png OUTDIR NAME: the program's icon in the hicolor theme's sizes. The pixel art is
// enlarged by whole multiples without smoothing; sizes between multiples are smoothed down from
// the next multiple up, so no pixel is doubled unevenly.
#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkicons ICON.png OUTDIR NAME\n");
    return 2;
  }
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull() || icon.width() != icon.height()) {
    std::fprintf(stderr, "%s: not a square picture\n", argv[1]);
    return 1;
  }
  const int base = icon.width();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImage out;
    if (size % base == 0) {
      out = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
      const int up = base * ((size + base - 1) / base);
      out = icon.scaled(up, up, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    const QString file = QStringLiteral("%1/%2.png").arg(dir, QString::fromLocal8Bit(argv[3]));
    if (!QDir().mkpath(dir) || !out.save(file)) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
