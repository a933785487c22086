#pragma once
// The main window's race list: fills grdRaceList with today's races of the person picked in
// the milestone list, or with every race of today while chkAllRaceList is ticked, and
// answers clicks on it. The main window builds the controls; this frame wires and fills
// them (the races themselves come from UnitRaceList).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "desk/milestones/UnitRaceList.h"

class QAbstractButton;
class QPlainTextEdit;
class QWidget;
class TAdvGrid;
class TRecordStore;

// The main window's controls that the milestone list and the race list use.
struct TMainListControls {
    QPlainTextEdit *memMain = nullptr;
    QAbstractButton *btnDispLatestInfo = nullptr;
    QWidget *pnlMainMemory = nullptr;
    TAdvGrid *grdMemoryList = nullptr;
    QWidget *pnlMainRaceList = nullptr;
    TAdvGrid *grdRaceList = nullptr;
    QWidget *pnlMainRight = nullptr;
    TAdvGrid *grdDenmaMain = nullptr;
    QAbstractButton *chkAllRaceList = nullptr;
    // Where the race card's bet controls (cboKakeshiki, cboHoshiki, edtTensu, btnTohyo,
    // btnSeiseki) live; they are looked up by name, so they may be built later.
    QWidget *betControlsParent = nullptr;
    // The application's exception handler (a beep and a log line): a click whose handling
    // fails ends there, never in the event loop.
    std::function<void(const QString &message)> reportException;
};

// The message area's text; "\r\n" in the program's texts is a line break.
void SetMemoText(QPlainTextEdit *memo, const QString &text);

class TRaceListFrame : public QObject {
    Q_OBJECT
public:
    using StoreGetter = std::function<TRecordStore *()>;

    // store: the record files of the main window (null until the start-up opened them).
    TRaceListFrame(const TMainListControls &controls, StoreGetter store, QObject *parent = nullptr);

    // Fills the list for a list key (person kind + code; RaceList::kAllRacesKey with the
    // box ticked). An empty runner file changes nothing.
    void ShowRaceList(const QByteArray &listKey);
    bool IsInRaceList(const QByteArray &raceKey) const;
    // The main window's record files, or null before the start-up opened them.
    TRecordStore *Store() const { return FStore ? FStore() : nullptr; }
    const std::vector<TRaceListEntry> &Races() const { return FRaceList; }
    int RaceCount() const { return static_cast<int>(FRaceList.size()); }
    // The row key (race key + kind + code) of the race picked last; empty when none.
    const QByteArray &SelectedRaceKey() const { return FSelectedRaceKey; }

signals:
    // A race was picked in the list: its row key, for the race card (which disables the
    // list while it loads and shows its bet controls).
    void raceChosen(const QByteArray &rowKey);

public slots:
    void chkAllRaceListClick();
    void grdRaceListClick(int col, int row);

private:
    void InitGrid();
    // Runs a click's work; an exception goes to the exception handler.
    void Guarded(const std::function<void()> &work);

    TMainListControls FControls;
    StoreGetter FStore;
    std::vector<TRaceListEntry> FRaceList;
    QByteArray FSelectedRaceKey;
};
