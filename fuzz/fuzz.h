// Shared by the fuzz harnesses. Each harness body is libFuzzer's entry point in the fuzzing
// build (TALORIX_LIBFUZZER) and one entry of the replay tool in the plain build, which feeds
// it the kept inputs of fuzz/regressions/ and the seeds.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef TALORIX_LIBFUZZER
#define TALORIX_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
using FuzzTargetFn = int (*)(const uint8_t*, size_t);
bool RegisterFuzzTarget(const char* name, FuzzTargetFn fn);
#define TALORIX_FUZZ_TARGET(name)                                                         \
  static int FuzzTarget_##name(const uint8_t* data, size_t size);                         \
  [[maybe_unused]] static const bool kRegistered_##name = RegisterFuzzTarget(#name, FuzzTarget_##name); \
  static int FuzzTarget_##name(const uint8_t* data, size_t size)
#endif

// A broken promise of the code under test: reported and ended like a crash.
#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);       \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

inline QByteArray FuzzBytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), int(size));
}
