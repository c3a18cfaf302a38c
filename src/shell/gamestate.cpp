/*
 * Dumps GameState as JSON: the field list inserts each member under its own name, and the
 * toJsonValue overload for its type encodes it, with tables walked recursively into nested arrays.
 */
#include "shell/gamestate.h"

#include <QJsonArray>

namespace {

QJsonValue toJsonValue(int16 v) { return int(v); }
QJsonValue toJsonValue(int32 v) { return int(v); }
QJsonValue toJsonValue(const QString& v) { return v; }
QJsonValue toJsonValue(const std::vector<int32>& v) {
  QJsonArray a;
  for (int32 x : v) a.append(int(x));
  return a;
}

// Reads raw() with the first dimension varying slowest. For Table<int16, 20, 12> with kSize 273,
// dim 0 gives n = 21 and inner = 13, and each of those arrays then holds 13 leaves.
template <class T, int... UB>
QJsonValue nest(const Table<T, UB...>& t, int dim, std::size_t base, std::size_t stride) {
  constexpr auto upper = Table<T, UB...>::kUpper;
  const std::size_t n = std::size_t(upper[dim]) + 1;
  const std::size_t inner = stride / n;
  QJsonArray a;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t off = base + i * inner;
    if (dim + 1 == int(upper.size())) a.append(toJsonValue(t.raw()[off]));
    else a.append(nest(t, dim + 1, off, inner));
  }
  return a;
}

template <class T, int... UB>
QJsonValue toJsonValue(const Table<T, UB...>& t) {
  return nest(t, 0, 0, Table<T, UB...>::kSize);
}

}  // namespace

QJsonObject GameState::toJson() const {
  QJsonObject o;
#define TALORIX_DUMP_FIELD(type, name) o.insert(QStringLiteral(#name), toJsonValue(name));
  TALORIX_STATE_FIELDS(TALORIX_DUMP_FIELD)
#undef TALORIX_DUMP_FIELD
  return o;
}
