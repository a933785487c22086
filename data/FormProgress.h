#pragma once
// The window shown while the start-up imports the day's data: for JRA and for local racing,
// the state of the master download, a gauge for reading the jockey and trainer data, and
// the state of the race and quick data. The import routines write into it while it exists.
#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *mainWindow = nullptr);
    ~TfrmProgress() override;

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
