/*
 * Both parts sit side by side and the isLocal flag picks the one each override writes, so a test
 * reads the last text or gauge value shown; earlier values are overwritten.
 */
#pragma once
// A progress display that keeps what an import showed it, part by part.
#include <QString>

#include "data/ClassImportProgress.h"

namespace TestSupport {

struct TRecordedProgress : TImportProgress {
    struct Part {
        // These defaults stay in place until the first call for the part.
        QString master = QStringLiteral("状況");
        QString race = QStringLiteral("状況");
        int gaugeMax = 100;
        int gauge = 0;
    };
    Part jra;
    Part local;

    Part &Of(bool isLocal) { return isLocal ? local : jra; }
    void SetMasterText(bool isLocal, const QString &text) override { Of(isLocal).master = text; }
    void SetRaceText(bool isLocal, const QString &text) override { Of(isLocal).race = text; }
    void SetGaugeMax(bool isLocal, int maximum) override { Of(isLocal).gaugeMax = maximum; }
    void SetGauge(bool isLocal, int position) override { Of(isLocal).gauge = position; }
};

} // namespace TestSupport
