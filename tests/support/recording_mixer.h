#pragma once
#include <QString>
#include <QStringList>

#include "media/mixer.h"

// A Mixer for tests: logs every call with its decoded arguments, one line per call in the form
// name(arguments)=result, and answers with fresh handles. `handle` 0 or a nonzero `activateResult`
// make the start fail.
class RecordingMixer : public Mixer {
 public:
  int32_t handle = 7;
  int32_t activateResult = 0;
  QStringList log;

  int32_t configureInit(const ConfigRecord& r) override {
    const auto c = mixrec::decode(r);
    add(QStringLiteral("configureInit(%1,%2,%3,%4)=%5")
            .arg(c.size).arg(hex(c.flags)).arg(c.channels).arg(c.samplingRate).arg(handle));
    return handle;
  }
  int32_t activate(int32_t mixer, int16_t enable) override {
    add(QStringLiteral("activate(%1,%2)=%3").arg(mixer).arg(enable).arg(activateResult));
    return activateResult;
  }
  int32_t openWave(int32_t mixer, const QString& path, int32_t instance, int32_t flags) override {
    const int32_t w = ++lastWave_;
    add(QStringLiteral("openWave(%1,\"%2\",%3,%4)=%5").arg(mixer).arg(path).arg(instance).arg(flags).arg(w));
    return w;
  }
  int32_t openChannel(int32_t mixer, int32_t channel, int32_t flags) override {
    add(QStringLiteral("openChannel(%1,%2,%3)").arg(mixer).arg(channel).arg(flags));
    return 0;
  }
  int32_t play(const PlayRecord& r) override {
    const auto p = mixrec::decode(r);
    add(QStringLiteral("play(%1,%2,%3,%4,%5,%6,%7)")
            .arg(p.size).arg(p.mixer).arg(p.channel).arg(p.wave).arg(p.window).arg(hex(p.flags)).arg(p.repeats));
    return 0;
  }
  int32_t flushChannel(int32_t mixer, int32_t channel, int32_t flags) override {
    add(QStringLiteral("flushChannel(%1,%2,%3)").arg(mixer).arg(channel).arg(flags));
    return 0;
  }
  int32_t freeWave(int32_t mixer, int32_t wave) override {
    add(QStringLiteral("freeWave(%1,%2)").arg(mixer).arg(wave));
    return 0;
  }
  int32_t closeSession(int32_t mixer) override {
    add(QStringLiteral("closeSession(%1)").arg(mixer));
    return 0;
  }

  // The log since the last call of take(), emptied.
  QStringList take() {
    QStringList l = log;
    log.clear();
    return l;
  }

 private:
  static QString hex(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }
  void add(const QString& line) { log.append(line); }
  int32_t lastWave_ = 0;
};
