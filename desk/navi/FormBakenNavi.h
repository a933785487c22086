#pragma once
// The bet navigator "馬券ナビゲーション": the single combinations the race card built from
// the marks, one bet per grid row, with odds, stake and payout, the totals, the odds
// extraction, the stake distribution, the odds re-fetch and the vote button. One at a
// time: ShowFor creates it or refills the one that is open. The rows and every rule about
// them are TBakenNavi's; the window builds controls, wires them and shows notices.
//
// The navigator has no race model of its own: it reads the combination table and odds of
// the race model it is shown for (the main window's) and keeps a copy of the race key.
// That race model must outlive the window (the main window closes its child windows
// before it frees its race model).
#include <QWidget>
#include <functional>
#include <memory>

#include "desk/navi/ClassBakenNavi.h"
#include "platform/BusyState.h"

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTableView;
class TErrorLog;
class TNaviGridModel;
class TRace;
class TRightEdit;
class TfraChushutsuJoken;

class TfrmBakenNavi : public QWidget {
    Q_OBJECT
public:
    // log: trace and error entries (the program's ErrorLog).
    explicit TfrmBakenNavi(TErrorLog &log, QWidget *parent = nullptr);
    ~TfrmBakenNavi() override;

    // The bet button of the race card: creates the navigator when none is open (as a
    // subwindow of area, or a window of its own when area is null), fills it from race
    // and shows it. An open navigator is refilled, unless it is busy (voting), when it is
    // only brought forward. Returns the navigator.
    static TfrmBakenNavi *ShowFor(TRace &race, QMdiArea *area);
    // The same for the main window's race model in its MDI area (null without a main
    // window or race model).
    static TfrmBakenNavi *ShowForMain();
    // The open navigator, or null.
    static TfrmBakenNavi *Instance();

    // Copies the race key and odds kind from race, fills the grid, the totals.
    void ExecNavi(TRace &race);
    // Recounts the checked rows and their stakes into the totals bar.
    void CalcGokei();
    // Gives the grid the focus with the stake cell of row (0-based) selected.
    void SelectStake(int row);

    // The rows, totals and race copy (the vote reads them).
    TBakenNavi &Navi() { return navi_; }
    const TBakenNavi &Navi() const { return navi_; }
    TNaviGridModel *GridModel() const { return model_; }

    // The vote button's work, done by the voting code: the handler gets the navigator.
    using TohyoHandler = std::function<void(TfrmBakenNavi &)>;
    static void SetTohyoHandler(TohyoHandler handler);
    // While busy (a vote runs) the window cannot be closed or refilled, and the odds
    // re-fetch, the distribution and the extraction are disabled (they would re-enter
    // the data components or change the rows being voted). The voting code disables the
    // grid and the vote and close buttons itself.
    void SetBusy(bool busy);
    bool IsBusy() const { return busy_; }

    // The odds fetch through the data components; tests put in their own (null: the
    // data components).
    void SetOddsService(TNaviOddsService *service) { oddsService_ = service; }

    // ---- Handlers (also called by tests) -------------------------------------------
    void btnTohyoClick();
    void btnHaibunClick();
    void btnChushutsuClick();
    void btnOddsSaishutokuClick();
    void btnCloseClick();
    void rdoKintoClick();
    void rdoKintoHaraimodoshiClick();

    // Controls (object names as the window's designer gave them).
    QTableView *grdNavi = nullptr;
    TRightEdit *edtGokeiTensu = nullptr;   // checked count
    TRightEdit *edtGokeiKingaku = nullptr; // stake sum
    QLabel *lblGokeiTen = nullptr;
    QLabel *lblGokeiYen = nullptr;
    QGroupBox *grpHaibun = nullptr;
    QRadioButton *rdoKinto = nullptr;
    QRadioButton *rdoKintoHaraimodoshi = nullptr;
    QLabel *lblHaibunTanka = nullptr;
    TRightEdit *edtHaibunTanka = nullptr;
    QLabel *lblHaibunTankaYen = nullptr;
    QLabel *lblHaibunTotalKingaku = nullptr;
    TRightEdit *edtHaibunTotalKingaku = nullptr;
    QLabel *lblHaibunTotalKingakuYen = nullptr;
    QPushButton *btnHaibun = nullptr;
    QGroupBox *grpChushutsu = nullptr;
    TfraChushutsuJoken *fraNaviJoken = nullptr;
    QPushButton *btnChushutsu = nullptr;
    TRightEdit *edtNumber1 = nullptr;
    TRightEdit *edtNumber2 = nullptr;
    QLabel *lblNumber = nullptr;
    QCheckBox *chkNumberRange = nullptr;
    QLabel *lblNotice = nullptr;
    QPushButton *btnTohyo = nullptr;
    QPushButton *btnOddsSaishutoku = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormClose();
    // The totals bar under the count and stake columns.
    void PlaceTotals();
    void ShowGokei();
    void ShowNotice(const TNaviNotice &notice);
    void Trace(const QString &text);
    // The window on screen: the MDI subwindow around it, or itself.
    QWidget *Frame() const;

    TErrorLog &log_;
    TBakenNavi navi_;
    TNaviGridModel *model_ = nullptr;
    TRace *race_ = nullptr; // the race model the navigator was shown for
    TNaviOddsService *oddsService_ = nullptr;
    std::unique_ptr<TNaviOddsService> linkOdds_;
    bool busy_ = false;
    std::unique_ptr<TBusyGuard> busyGuard_;
};
