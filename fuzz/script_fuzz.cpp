// The --play script parser on any text: every line is a command with sane values or an error.
#include <QStringList>

#include "fuzz/fuzz.h"
#include "ui/scriptcommand.h"

TALORIX_FUZZ_TARGET(script) {
  const QString text = QString::fromUtf8(FuzzBytes(data, size));
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    ScriptCommand c;
    QString error;
    if (!ParseScriptLine(line, &c, &error)) {
      FUZZ_CHECK(!error.isEmpty() && error.size() < 200);
      continue;
    }
    FUZZ_CHECK(c.ms >= 0 && c.ms <= kLongestScriptWait);
    FUZZ_CHECK(c.index >= -1 && c.index <= 9999);
    if (c.kind == ScriptCommand::Kind::Click || c.kind == ScriptCommand::Kind::Type)
      FUZZ_CHECK(!c.window.isEmpty() && !c.control.isEmpty());
  }
  return 0;
}
