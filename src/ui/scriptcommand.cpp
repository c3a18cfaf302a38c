#include "ui/scriptcommand.h"

#include "text/textutil.h"

bool ParseScriptLine(const QString& text, ScriptCommand* out, QString* error) {
  ScriptCommand c;
  c.optional = text.startsWith(u'?');
  const QString line = c.optional ? text.mid(1) : text;
  const int sp = line.indexOf(u' ');
  const QString cmd = sp < 0 ? line : line.left(sp);
  const QString rest = sp < 0 ? QString() : line.mid(sp + 1);
  const int sp2 = rest.indexOf(u' ');
  c.target = sp2 < 0 ? rest : rest.left(sp2);
  c.arg = sp2 < 0 ? QString() : rest.mid(sp2 + 1);
  const int dot = c.target.indexOf(u'.');
  c.window = dot < 0 ? c.target : c.target.left(dot);
  c.control = dot < 0 ? QString() : c.target.mid(dot + 1);
  auto bad = [&](const QString& message) {
    *error = message;
    return false;
  };
  if (cmd == QLatin1String("click") || cmd == QLatin1String("type")) {
    c.kind = cmd == QLatin1String("click") ? ScriptCommand::Kind::Click : ScriptCommand::Kind::Type;
    if (c.window.isEmpty() || c.control.isEmpty()) return bad(QStringLiteral("%1 needs WINDOW.CONTROL").arg(cmd));
    if (c.kind == ScriptCommand::Kind::Click && !c.arg.isEmpty()) {
      bool ok = false;
      c.index = c.arg.trimmed().toInt(&ok);
      if (!ok || c.index < 0 || c.index > 9999)
        return bad(QStringLiteral("click: list line \"%1\" is not a whole number 0..9999").arg(Excerpt(c.arg)));
    }
  } else if (cmd == QLatin1String("key")) {
    c.kind = ScriptCommand::Kind::Key;
    if (c.window.isEmpty() || c.arg.isEmpty()) return bad(QStringLiteral("key needs WINDOW KEY"));
  } else if (cmd == QLatin1String("close")) {
    c.kind = ScriptCommand::Kind::Close;
    if (c.window.isEmpty()) return bad(QStringLiteral("close needs WINDOW"));
  } else if (cmd == QLatin1String("logout")) {
    c.kind = ScriptCommand::Kind::Logout;
    if (!rest.trimmed().isEmpty()) return bad(QStringLiteral("logout takes nothing after it"));
  } else if (cmd == QLatin1String("wait")) {
    c.kind = ScriptCommand::Kind::Wait;
    bool ok = false;
    c.ms = rest.trimmed().toLongLong(&ok);
    if (!ok || c.ms < 0 || c.ms > kLongestScriptWait)
      return bad(QStringLiteral("wait needs milliseconds 0..%1").arg(kLongestScriptWait));
  } else if (cmd == QLatin1String("expect")) {
    c.kind = ScriptCommand::Kind::Expect;
    if (c.window.isEmpty()) return bad(QStringLiteral("expect needs WINDOW[.CONTROL] TEXT"));
  } else if (cmd == QLatin1String("screenshot")) {
    c.kind = ScriptCommand::Kind::Screenshot;
    if (c.target.isEmpty()) return bad(QStringLiteral("screenshot needs FILE"));
  } else if (cmd == QLatin1String("dump")) {
    c.kind = ScriptCommand::Kind::Dump;
    c.target = rest.trimmed();
    if (c.target.isEmpty()) return bad(QStringLiteral("dump needs FILE"));
  } else {
    return bad(QStringLiteral("unknown command %1").arg(Excerpt(cmd)));
  }
  if (c.optional && c.kind != ScriptCommand::Kind::Click && c.kind != ScriptCommand::Kind::Type && c.kind != ScriptCommand::Kind::Key)
    return bad(QStringLiteral("only click, type and key can be made optional with \"?\""));
  *out = c;
  return true;
}
