#include "shell/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/check.h"
#include "shell/game.h"
#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "text/slotfiles.h"
#include "text/textutil.h"
#include "world/mapfile.h"

QString SlotFolder(const GameState& s, const QString& slotText) {
  return slotText == QLatin1String("0") || s.saveDir.isEmpty() ? s.dataDir : s.saveDir;
}

TextRecordFile OpenSlotFile(const GameState& s, const QString& slotText, const QString& name) {
  const QString folder = SlotFolder(s, slotText);
  if (slotText == QLatin1String("0")) return TextRecordFile::openIn(folder, name);
  // The name as spelt is read at once; only when it is missing is the folder listed for the
  // name in another case (a listing for each of the nine slots cost more than their reading).
  QString path = folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
  QString why;
  bool missing = false;
  QByteArray bytes = slotfiles::ReadWhole(path, TextRecordFile::kLargestDataFile, &why, &missing);
  if (missing) {
    const QString found = slotfiles::Find(folder, name);
    if (found != path) {
      path = found;
      bytes = slotfiles::ReadWhole(path, TextRecordFile::kLargestDataFile, &why, &missing);
    }
  }
  if (missing) throw DataError(path, 0, QStringLiteral("ファイルがありません"));
  if (!why.isEmpty()) throw DataError(path, 0, why);
  return TextRecordFile(path, cp932::decode(bytes));
}

std::vector<QStringList> CaseClashes(const QString& saveDir) {
  std::vector<QStringList> clashes;
  const QStringList entries = slotfiles::Entries(saveDir);  // once for the 57 names
  for (int n = 1; n <= 8; ++n) {
    for (const char* base : {"SAVE%1.DAT", "TAKARA%1.DAT", "SAVE%1.PAIR", "RECORD%1.CSV", "REPORT%1.HTML", "PLAYTIME%1.DAT", "NOTE%1.CSV"}) {
      const QStringList found = slotfiles::CaseVariantsIn(entries, QString::fromLatin1(base).arg(n));
      if (found.size() > 1) clashes.push_back(found);
    }
  }
  const QStringList levels = slotfiles::CaseVariantsIn(entries, QStringLiteral("SLOTLEVELS.DAT"));
  if (levels.size() > 1) clashes.push_back(levels);
  return clashes;
}

QString CaseClashNotice(const QString& saveDir, const std::vector<QStringList>& clashes) {
  QString text = QStringLiteral("冒険の書のフォルダーに、大文字と小文字だけがちがう\nファイルがあります。\n");
  for (const QStringList& c : clashes)
    text += QStringLiteral("・%1：%2 を使い、%3 にはさわりません。\n").arg(c.join(QStringLiteral(" と ")), c.first(), c.mid(1).join(QStringLiteral("、")));
  text += QStringLiteral("使わないほうを、別の場所へ移してください。\nフォルダー：%1").arg(QDir::toNativeSeparators(QDir::cleanPath(saveDir)));
  return text;
}

QString LoadSlot(Game& g, const QString& slotText) {
  GameState& s = g.st;
  QString name;
  {
    // Five lines, each holding exactly its fields, and nothing after them.
    auto f = OpenSlotFile(s, slotText, QStringLiteral("SAVE%1.DAT").arg(slotText));
    name = f.readText();
    if (!NameStorable(name))
      f.failAt(1, QStringLiteral("名前 \"%1\" に名前に使えない文字があります (\" や制御文字)").arg(Excerpt(name)));
    s.heroLevel = f.readInt16();
    s.heroHp = f.readInt16();
    s.heroExp = f.readInt32();
    s.heroGold = f.readInt32();
    s.travelLevel = f.readInt16();
    s.travelMode = f.readInt16();
    f.endRecord();
    const int line2 = f.line();
    s.mapId = f.readText();
    s.heroCol = f.readInt32();
    s.heroRow = f.readInt32();
    s.homeMapId = f.readText();
    f.endRecord();
    const bool neverPlayed = name.isEmpty() && slotText != QLatin1String("0");
    if (!neverPlayed && (s.heroCol < 1 || s.heroCol > 20 || s.heroRow < 1 || s.heroRow > 12))
      f.failAt(line2, QStringLiteral("主人公の位置 (%1, %2) が地図の外です").arg(s.heroCol).arg(s.heroRow));
    for (const QString* id : {&s.mapId, &s.homeMapId}) {
      // A quote inside a field could not be written back (also in a slot never played).
      if ((!neverPlayed && !IsMapIdText(*id)) || id->contains(u'"'))
        f.failAt(line2, QStringLiteral("地図の番号 \"%1\" が正しくありません (1 から 32767 の数字で書きます)").arg(Excerpt(*id)));
    }
    for (int i = 1; i <= 8; ++i) s.foodBag(i) = f.readInt16();
    f.endRecord();
    for (int i = 1; i <= 8; ++i) s.itemBag(i) = f.readInt16();
    f.endRecord();
    const int line5 = f.line();
    for (int i = 1; i <= 6; ++i) s.crests(i) = f.readInt16();
    f.endRecord();
    if (!f.atEnd()) f.fail(QStringLiteral("5 行目のあとに余分な行があります"));
    if (!neverPlayed) {
      // Values no play can produce.
      if (s.heroLevel < 1 || s.heroLevel > 50)
        f.failAt(1, QStringLiteral("レベル %1 は 1..50 の外です").arg(s.heroLevel));
      const int maxHp = s.levelMaxHp(s.heroLevel);
      if (s.heroHp < 0 || (maxHp > 0 && s.heroHp > maxHp))
        f.failAt(1, QStringLiteral("体力 %1 はレベル %2 の 0..%3 の外です").arg(s.heroHp).arg(s.heroLevel).arg(maxHp));
      if (s.heroExp < 0 || s.heroGold < 0)
        f.failAt(1, QStringLiteral("経験値 %1 とゴールド %2 に負の数があります").arg(s.heroExp).arg(s.heroGold));
      for (int i = 1; i <= 6; ++i) {
        if (s.crests(i) != 0 && s.crests(i) != 20 + i)
          f.failAt(line5, QStringLiteral("紋章 %1 の値 %2 は 0 か %3 のはずです").arg(i).arg(s.crests(i)).arg(20 + i));
      }
    }
  }
  {
    auto f = OpenSlotFile(s, slotText, QStringLiteral("TAKARA%1.DAT").arg(slotText));
    int i = 0;
    while (!f.atEnd()) {
      ++i;
      if (i > 100) f.fail(QStringLiteral("宝箱が多すぎます (最大 100 個)"));
      s.treasureKind(i) = f.readInt16();
      s.treasureContent(i) = f.readInt16();
      s.treasureState(i) = f.readInt16();
      f.endRecord();
    }
    s.treasureCount = static_cast<int16>(i);
  }
  return name;
}

std::function<int(SaveStep)> saveStepHook;

// How a save is made safe (docs/savefiles.md): both files are written whole to "<name>.new"
// and synced; then the journal SAVE<n>.PAIR names the pair, and only then are the two renamed
// over the old files; the journal goes last. A start-up finds a journal whose pair is half
// renamed and finishes it; without a journal, ".new" files are leftovers of a cut-off save.
namespace {

const QLatin1String kTemp(".new");
const QLatin1String kJournalEnd("end");

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

QString baseName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString folderOf(const QString& path) {
  const int slash = path.lastIndexOf(u'/');
  return slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
}

int hook(SaveStep step) { return saveStepHook ? saveStepHook(step) : 0; }

int removeFile(const QString& path) {
  if (::unlink(nativePath(path).constData()) == 0 || errno == ENOENT) return 0;
  return errno;
}

// Writes `bytes` to a new file at `path` and syncs it to the disk; 0 or an errno value. An
// injected fault writes half the bytes first, as a disk that fills up would.
int writeWhole(const QString& path, const QByteArray& bytes, int injected) {
  if (const int e = removeFile(path)) return e;
  const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  int err = 0;
  const qsizetype limit = injected ? bytes.size() / 2 : bytes.size();
  qsizetype done = 0;
  while (done < limit) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(limit - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  if (!err && injected) err = injected;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (err) removeFile(path);
  return err;
}

// Makes the folder's entries (new names, renames) durable. File systems that cannot sync a
// folder say so with EINVAL; that is no fault.
int syncFolder(const QString& dir) {
  const int fd = ::open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  ::close(fd);
  return err;
}

int renameFile(const QString& from, const QString& to) {
  return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 ? 0 : errno;
}

struct Pair {
  QString save, chests, journal;
};

// Whether anything stands at `path`, a link included.
bool present(const QString& path) {
  struct stat st;
  return ::lstat(nativePath(path).constData(), &st) == 0;
}

QString withSlash(const QString& dir) { return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/'; }

Pair pairOf(const QString& folder, int slot) {
  const QString dataDir = withSlash(folder);
  const QString n = QString::number(slot);
  return {slotfiles::Find(dataDir, QStringLiteral("SAVE%1.DAT").arg(n)),
          slotfiles::Find(dataDir, QStringLiteral("TAKARA%1.DAT").arg(n)),
          slotfiles::Find(dataDir, QStringLiteral("SAVE%1.PAIR").arg(n))};
}

// The journal: one line per file, "<temporary>><file>", then "end".
QByteArray journalText(const Pair& p) {
  return (baseName(p.save) + kTemp + u'>' + baseName(p.save) + QStringLiteral("\r\n") + baseName(p.chests) + kTemp +
          u'>' + baseName(p.chests) + QStringLiteral("\r\n") + kJournalEnd + QStringLiteral("\r\n"))
      .toLatin1();
}

// "SAVE<n>.DAT.new" or "TAKARA<n>.DAT.<six letters or digits>" (n 0..8), but not a suffix that
// reads like a word or a number ("backup", "Backup", "BACKUP", "202401"): that may be a copy
// someone made.
bool isLeftover(const QString& name) {
  int i = 0;
  if (name.startsWith(QLatin1String("SAVE"), Qt::CaseInsensitive)) i = 4;
  else if (name.startsWith(QLatin1String("TAKARA"), Qt::CaseInsensitive)) i = 6;
  else return false;
  if (i >= name.size() || name[i] < u'0' || name[i] > u'8') return false;
  const QString rest = name.mid(i + 1);
  if (!rest.startsWith(QLatin1String(".DAT."), Qt::CaseInsensitive)) return false;
  const QString suffix = rest.mid(5);
  if (suffix.compare(kTemp.mid(1), Qt::CaseInsensitive) == 0) return true;
  if (suffix.size() != 6) return false;
  int upper = 0, lower = 0, digits = 0;
  for (QChar c : suffix) {
    if (c >= u'A' && c <= u'Z') ++upper;
    else if (c >= u'a' && c <= u'z') ++lower;
    else if (c >= u'0' && c <= u'9') ++digits;
    else return false;
  }
  const bool word = (digits == 0 && (upper == 6 || (lower >= 5 && suffix[0].isLetter() && upper <= 1 &&
                                                     (upper == 0 || suffix[0].isUpper()))));
  return !word && digits != 6;
}

}  // namespace

bool SaveGame(Game& g, const QString& slotText, QString* error) {
  const GameState& s = g.st;
  TextRecordWriter save;
  save.text(s.heroName).number(s.heroLevel).number(s.heroHp).number(s.heroExp).number(s.heroGold)
      .number(s.travelLevel).number(s.travelMode).endRecord();
  save.text(s.mapId).number(s.heroCol).number(s.heroRow).text(s.homeMapId).endRecord();
  for (int i = 1; i <= 8; ++i) save.number(s.foodBag(i));
  save.endRecord();
  for (int i = 1; i <= 8; ++i) save.number(s.itemBag(i));
  save.endRecord();
  for (int i = 1; i <= 6; ++i) save.number(s.crests(i));
  save.endRecord();

  TextRecordWriter chests;
  for (int i = 1; i <= s.treasureCount && i <= 100; ++i)
    chests.number(s.treasureKind(i)).number(s.treasureContent(i)).number(s.treasureState(i)).endRecord();

  const Pair p = pairOf(SlotFolder(s, slotText), slotText.toInt());
  const QString dir = folderOf(p.save);
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  auto kept = [&](const QString& why) { return fail(why + QStringLiteral("\n前の記録はそのまま残っています。")); };
  // Something in the way of a file (a folder, a pipe) would stop the pair halfway: refuse first.
  for (const QString& f : {p.save, p.chests, p.journal}) {
    if (!gamefiles::notARegularFile(f).isEmpty())
      return kept(QStringLiteral("%1 がファイルではなく、フォルダなどになっています。").arg(baseName(f)));
  }
  auto undo = [&] {
    removeFile(p.journal);
    removeFile(p.save + kTemp);
    removeFile(p.chests + kTemp);
  };
  int err = writeWhole(p.save + kTemp, save.bytes(), hook(SaveStep::WriteSave));
  if (err) return undo(), kept(slotfiles::Reason(err, p.save + kTemp));
  err = writeWhole(p.chests + kTemp, chests.bytes(), hook(SaveStep::WriteChests));
  if (err) return undo(), kept(slotfiles::Reason(err, p.chests + kTemp));
  if (!(err = hook(SaveStep::SyncFolder))) err = syncFolder(dir);
  if (err) return undo(), kept(slotfiles::Reason(err, p.save + kTemp));
  err = writeWhole(p.journal, journalText(p), hook(SaveStep::WriteJournal));
  if (!err) err = syncFolder(dir);
  if (err) return undo(), kept(slotfiles::Reason(err, p.journal));
  // From the journal on, the new pair counts: a cut-off here is finished at the next start.
  if (!(err = hook(SaveStep::RenameSave))) err = renameFile(p.save + kTemp, p.save);
  if (err) {
    // Nothing is replaced yet: withdraw the journal, then the new files.
    if (removeFile(p.journal) == 0 && syncFolder(dir) == 0) {
      undo();
      return kept(slotfiles::Reason(err, p.save));
    }
    return fail(slotfiles::Reason(err, p.save) + QStringLiteral("\n次にゲームを始めるときに、この記録を仕上げます。"));
  }
  if (!(err = hook(SaveStep::RenameChests))) err = renameFile(p.chests + kTemp, p.chests);
  if (err) return fail(slotfiles::Reason(err, p.chests) + QStringLiteral("\n次にゲームを始めるときに、この記録を仕上げます。"));
  syncFolder(dir);
  // The pair is in place; a journal left over here only makes the next start remove it.
  if (!hook(SaveStep::DropJournal) && removeFile(p.journal) == 0) syncFolder(dir);
  return true;
}

void RecoverSaves(const QString& folder, CheckReport* report) {
  const QString dataDir = withSlash(folder);
  auto fault = [&](const QString& file, const QString& message) {
    const DataError e(file, 0, message);
    if (!report) throw e;
    report->add(e);
  };
  bool changed = false;
  // The folder listed once: a slot without a journal in any spelling has nothing to finish.
  const QStringList listed = slotfiles::Entries(dataDir);
  for (int slot = 1; slot <= 8; ++slot) {
    if (slotfiles::CaseVariantsIn(listed, QStringLiteral("SAVE%1.PAIR").arg(slot)).isEmpty()) continue;
    const Pair p = pairOf(dataDir, slot);
    if (!present(p.journal)) continue;
    // Read only as a regular file of the folder: a link or a pipe counts as a journal cut off.
    QString why;
    const QByteArray text = slotfiles::ReadWhole(p.journal, 4096, &why);
    if (text == journalText(p)) {
      // Both new files were whole before the journal was written: finish the renames.
      int err = 0;
      QString failed, refused;
      for (const QString& f : {p.save, p.chests}) {
        if (err || !refused.isEmpty() || !present(f + kTemp)) continue;
        refused = slotfiles::Refusal(f + kTemp);
        if (!refused.isEmpty()) failed = f + kTemp;
        else if ((err = renameFile(f + kTemp, f))) failed = f;
      }
      if (err || !refused.isEmpty()) {
        fault(failed, QStringLiteral("途中で止まった記録を仕上げられません: %1").arg(err ? slotfiles::Reason(err, failed) : refused));
        continue;  // the journal stays for a later try
      }
      changed = true;
    }
    // A journal cut off while being written: the old pair stands (the new files go below).
    if (removeFile(p.journal) == 0) changed = true;
  }
  if (changed) syncFolder(dataDir);
  // Leftovers of cut-off saves: "SAVE1.DAT.new", and the random-named temporaries of earlier
  // versions ("SAVE1.DAT.EDKThr"); a suffix that reads like a word or a number ("backup",
  // "Backup", "202401") may be a copy someone made and stays. Files only; a slot with a
  // journal still pending keeps its own.
  const QStringList entries = QDir(dataDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& e : entries) {
    if (!isLeftover(e)) continue;
    const int slot = e.at(e.indexOf(QLatin1Char('.')) - 1).digitValue();
    if (slot >= 1 && present(pairOf(dataDir, slot).journal)) continue;
    if (gamefiles::notARegularFile(dataDir + e).isEmpty()) removeFile(dataDir + e);
  }
}

bool NameStorable(const QString& name) {
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;  // a control character breaks the file
  return !name.contains(u'"') && cp932::canEncode(name);
}
