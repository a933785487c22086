#pragma once
// The betting history window "投票履歴": folds pending vote logs, searches the day files of
// one race day or a period, judges the bets and shows totals per race, the bets of one
// race and the grand totals. The main window's command creates it and shows it in its MDI
// area (maximised when StartMaximized()); closing frees it.
#include <QSet>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

#include "desk/history/ClassTorikomiTohyoLog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TAdvGrid;
class TConfig;
class TErrorLog;
class TShushiKanri;

class TfrmShushiKanri : public QWidget {
    Q_OBJECT
public:
    // Folds the pending vote logs of <AppDir>/TohyoLog before anything is shown.
    TfrmShushiKanri(TConfig &config, TErrorLog &errorLog, QWidget *parent = nullptr);
    ~TfrmShushiKanri() override;

    bool StartMaximized() const { return startMaximized_; }
    // The designed or stored size: the MDI frame opens the window at it.
    QSize sizeHint() const override { return openingSize_; }

    // Handlers, public for the window's tests.
    void btnKensakuClick();
    void grdRaceClickCell(int col, int row);
    void grdDetailClickSort(int col);
    void chkKaisaiYMDRangeClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void ClearGrids();
    void ShowRaceGrid();
    void ShowDetailGrid(int raceIndex);
    // Runs show (filling grids); a failure is entered in the error log with a dialog.
    void ShowGrids(const std::function<void()> &show);
    // Folds the vote logs and says above the grids whether the fold stopped and why;
    // returns the day file an unfinished fold appends to (empty when none).
    QString FoldVoteLogs();
    // The notice above the grids: the last fold's state, what the folder keeps aside (and
    // which of it the last fold added), and the lines and files the search left out.
    void ShowNotice(qsizetype leftOut);
    // The height of the splitter's panels at the window's normal (stored) size.
    int NormalSplitterHeight() const;
    // The least height of a grid's panel that shows its header and three rows.
    int PanelFloor(QWidget *panel, TAdvGrid *grid) const;
    QWidget *Frame();

    TConfig &config_;
    TErrorLog &errorLog_;
    std::unique_ptr<TShushiKanri> search_;
    bool startMaximized_ = false;
    QSize openingSize_{971, 579};
    int raceHeight_ = 168;
    int normalHeight_ = 579; // the window's height when last neither maximised nor minimised
    bool splitterPlaced_ = false;
    QString foldFailure_;
    bool foldLockNotHad_ = false; // the fold stopped because another program held the vote logs
    QString unfinishedDayFile_;
    TTorikomiReport lastFold_; // what the last fold set aside or could not
    TTorikomiKept kept_;       // what the folder keeps aside, read after the last fold
    QSet<QString> reportedLines_; // bad day-file lines already reported by this window

    QLineEdit *edtYY1 = nullptr;
    QLineEdit *edtMM1 = nullptr;
    QLineEdit *edtDD1 = nullptr;
    QCheckBox *chkKaisaiYMDRange = nullptr;
    QLabel *lblKara = nullptr;
    QLineEdit *edtYY2 = nullptr;
    QLabel *lblYY2 = nullptr;
    QLineEdit *edtMM2 = nullptr;
    QLabel *lblMM2 = nullptr;
    QLineEdit *edtDD2 = nullptr;
    QLabel *lblDD2 = nullptr;
    QPushButton *btnKensaku = nullptr;
    QLabel *lblKeikoku = nullptr;
    QSplitter *splitter_ = nullptr;
    QWidget *pnlRace = nullptr;
    TAdvGrid *grdRace = nullptr;
    TAdvGrid *grdDetail = nullptr;
    TAdvGrid *grdGokei = nullptr;
    QPushButton *btnClose = nullptr;
};
