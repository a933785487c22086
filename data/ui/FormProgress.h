#pragma once
// The window shown while the start-up imports the day's data: for JRA and for local racing,
// the state of the master download, a gauge for reading the jockey and trainer data, and
// the state of the race and quick data. The imports report into it through TImportProgress
// while it is set as their progress (it takes itself away from them when it is freed).
#include <QWidget>

#include "data/ClassImportProgress.h"

class QGroupBox;
class QLabel;
class QProgressBar;

class TfrmProgress : public QWidget, public TImportProgress {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *mainWindow = nullptr);
    ~TfrmProgress() override;

    // TImportProgress: the JRA or the local-racing labels and gauge.
    void SetMasterText(bool local, const QString &text) override;
    void SetRaceText(bool local, const QString &text) override;
    void SetGaugeMax(bool local, int maximum) override;
    void SetGauge(bool local, int position) override;

    // kind 1: the JRA gauge; any other kind: the local-racing gauge.
    void SetGaugeMax(int maximum, int kind);
    // Sets the position and repaints at once, so the bar moves inside a read loop.
    void SetGaugeProgress(int position, int kind);

    QLabel *lblJRAMasterDLValue = nullptr;
    QLabel *lblJRARaceImportValue = nullptr;
    QLabel *lblNARMasterDLValue = nullptr;
    QLabel *lblNARRaceImportValue = nullptr;
    QProgressBar *gaugeJRA = nullptr;
    QProgressBar *gaugeNAR = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QProgressBar *Gauge(int kind) const { return kind == 1 ? gaugeJRA : gaugeNAR; }
    QGroupBox *BuildGroup(const QString &name, const QString &caption, QLabel *&masterLabel,
                          QProgressBar *&gauge, QLabel *&raceLabel);
};

// The progress window while it exists, else null; cleared when it is freed.
extern TfrmProgress *frmProgress;
