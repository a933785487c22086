#pragma once
// What an import shows the user while it works: for JRA data and for local racing, the state
// of the master download, a gauge for reading the jockey and trainer data, and the state of
// the race and quick data. The start-up's progress window implements it; an import without
// one reports nothing.
#include <QString>

class TImportProgress {
public:
    virtual ~TImportProgress() = default;
    // local: false the JRA parts, true the local-racing parts.
    virtual void SetMasterText(bool local, const QString &text) = 0;
    virtual void SetRaceText(bool local, const QString &text) = 0;
    virtual void SetGaugeMax(bool local, int maximum) = 0;
    // Sets the position and shows it at once, so the gauge moves inside a read loop.
    virtual void SetGauge(bool local, int position) = 0;
};
