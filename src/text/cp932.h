#pragma once
#include <QByteArray>
#include <QString>

// The data files are in the Japanese Windows code page (932) with CR LF lines.
namespace cp932 {

QString decode(const QByteArray& bytes);
// Encodes text; `ok` turns false when a character has no code in the code page.
QByteArray encode(const QString& text, bool* ok = nullptr);
bool canEncode(const QString& text);

}  // namespace cp932
