#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

// A fixed array with lower bound 0 and inclusive upper bounds per dimension, indexed as
// t(i) or t(col, row) or t(i, j, k). Every access is checked: nothing is ever read or written
// outside the table.
template <class T, int... UB>
class Table {
 public:
  static constexpr int kDims = sizeof...(UB);
  static constexpr std::array<int, kDims> kUpper{UB...};
  static constexpr std::size_t kSize = ((std::size_t(UB) + 1) * ...);

  template <class... I>
  T& operator()(I... idx) { return data_[flat(int(idx)...)]; }
  template <class... I>
  const T& operator()(I... idx) const { return data_[flat(int(idx)...)]; }

  // True when the indexes lie inside the table.
  template <class... I>
  static bool inRange(I... idx) {
    const int v[] = {int(idx)...};
    static_assert(sizeof...(I) == kDims, "wrong number of indexes");
    for (int d = 0; d < kDims; ++d)
      if (v[d] < 0 || v[d] > kUpper[d]) return false;
    return true;
  }

  void fill(const T& v) { data_.fill(v); }
  const std::array<T, kSize>& raw() const { return data_; }

 private:
  template <class... I>
  static std::size_t flat(I... idx) {
    static_assert(sizeof...(I) == kDims, "wrong number of indexes");
    const int v[] = {idx...};
    std::size_t f = 0;
    for (int d = 0; d < kDims; ++d) {
      if (v[d] < 0 || v[d] > kUpper[d])
        throw std::out_of_range("table index " + std::to_string(v[d]) + " outside 0.." + std::to_string(kUpper[d]));
      f = f * (std::size_t(kUpper[d]) + 1) + std::size_t(v[d]);
    }
    return f;
  }
  std::array<T, kSize> data_{};
};
