// The plain build's stand-in for libFuzzer: runs one harness on the files and folders named
// (the kept regression inputs and the seeds), so a fault found once stays fixed.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/fuzz.h"

namespace {
std::map<std::string, FuzzTargetFn>& targets() {
  static std::map<std::string, FuzzTargetFn> t;
  return t;
}
}  // namespace

bool RegisterFuzzTarget(const char* name, FuzzTargetFn fn) {
  targets()[name] = fn;
  return true;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3 || !targets().count(argv[1])) {
    std::fprintf(stderr, "usage: %s HARNESS FILE_OR_FOLDER...\nharnesses:", argv[0]);
    for (const auto& t : targets()) std::fprintf(stderr, " %s", t.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const FuzzTargetFn fn = targets()[argv[1]];
  int runs = 0;
  auto run = [&](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    fn(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ++runs;
  };
  for (int i = 2; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(arg).isDir()) {
      QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) run(it.next());
    } else {
      run(arg);
    }
  }
  std::printf("%s: %d inputs, no fault\n", argv[1], runs);
  return 0;
}
