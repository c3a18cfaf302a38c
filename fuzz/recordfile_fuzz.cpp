// The record reader on any bytes: every read either takes its field or raises DataError with
// a short, printable message; what the writer writes reads back unchanged.
#include <QStringList>

#include "fuzz/fuzz.h"
#include "text/cp932.h"
#include "text/errors.h"
#include "text/recordfile.h"

TALORIX_FUZZ_TARGET(recordfile) {
  if (size < 1) return 0;
  const QString text = cp932::decode(FuzzBytes(data + 1, size - 1));
  unsigned plan = data[0];
  try {
    TextRecordFile f(QStringLiteral("fuzz.dat"), text);
    for (int steps = 0; !f.atVeryEnd() && steps < 4096; ++steps) {
      const int line = f.line();
      switch (plan % 5) {
        case 0: f.readText(); break;
        case 1: f.readInt16(); break;
        case 2: f.readInt32(); break;
        case 3: f.readLine(); break;
        default: f.endRecord(); break;
      }
      FUZZ_CHECK(f.line() >= line);
      plan = plan * 1103515245u + 12345u;
      plan >>= 3;
    }
  } catch (const DataError& e) {
    const QString shown = e.toString();
    FUZZ_CHECK(!shown.contains(QChar(0)));
    FUZZ_CHECK(shown.size() < 400);
    FUZZ_CHECK(e.line() >= 0);
  }

  // Round trip: the lines of the input as text fields (those a save can hold) and its bytes
  // as numbers.
  TextRecordWriter w;
  QStringList texts;
  for (const QString& t : text.split(u'\n')) {
    QString field = t;
    field.remove(u'\r');
    bool storable = !field.contains(u'"') && cp932::canEncode(field);
    for (QChar c : field) storable = storable && c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0xFFFD;
    if (!storable) continue;
    texts << field;
    w.text(field).number(qint32(qHash(field))).endRecord();
  }
  TextRecordFile back(QStringLiteral("back.dat"), cp932::decode(w.bytes()));
  for (const QString& t : texts) {
    FUZZ_CHECK(back.readText() == cp932::decode(cp932::encode(t)));  // as the code page keeps it
    FUZZ_CHECK(back.readInt32() == qint32(qHash(t)));
    back.endRecord();
  }
  FUZZ_CHECK(back.atEnd());
  return 0;
}
