#pragma once
#include <QString>
#include <QTextStream>

// Tools for the authors of problem banks. Both need the glyph sheet of the game folder
// (GRA3) and a QGuiApplication for fonts; messages go to `out`.

// Types CODES on the answer canvas as answer entry does (\b stands for backspace, \r for the
// line-end code), writes the 281 x 89 canvas as PNG and prints what the engine keeps (the
// handed-over answer when CODES end with \r). 0 done, 1 fault.
int TypesetToPng(const QString& gameDir, const QString& codes, const QString& outPng, QTextStream& out);

// One PNG per problem of a MON file (a path, or a name inside the game folder such as
// MON31/MON1.DAT): the problem area as the battle window shows it and, beneath, every listed
// answer typeset with its value and the monster's line, right answers marked. Prints the files
// written and the faults --check would report for the file. 0 written and clean, 1 otherwise.
int RenderBank(const QString& gameDir, const QString& monFile, const QString& outDir, QTextStream& out);
