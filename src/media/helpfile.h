#pragma once
#include <QString>

// The help file is one HTML page; its topics are anchors in it. A context number n is the anchor
// "ctx<n>", the contents are the anchor "contents".
namespace helpfile {

inline constexpr int kWorldMapContext = 1002;
inline constexpr int kFormulaBookContext = 2000;

inline QString contentsAnchor() { return QStringLiteral("contents"); }
inline QString contextAnchor(int id) { return QStringLiteral("ctx%1").arg(id); }

}  // namespace helpfile
