#pragma once
// The main window's race card: the race header in pnlDenmaMiddle (btnOddsGet, lblJomei,
// stxtRaceNo, lblRaceHeaderMain, lblRaceHeaderSub, stxtTenko, stxtBabaJotai), the grid
// grdDenmaMain and the bet controls in pnlDenmaTop below the race list (cboKakeshiki,
// cboHoshiki, edtPackTensu, btnSeiseki, btnTohyo). The main window builds the panels and the
// grid; this frame builds the controls, sets up the grid and copies what TRaceCard and
// TMarkSheet compute into them.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

#include "desk/racecard/ClassMarkSheet.h"
#include "desk/racecard/ClassRaceCard.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TAdvGrid;
class TElidedLabel;
class TRightEdit;
class TRace;

// The main window's controls the race card uses.
struct TRaceCardControls {
    QPlainTextEdit *memMain = nullptr;
    QWidget *pnlMainRight = nullptr;
    QWidget *pnlDenmaMiddle = nullptr;
    QWidget *pnlDenmaTop = nullptr; // the bet controls below the race list
    TAdvGrid *grdDenmaMain = nullptr;
    TAdvGrid *grdRaceList = nullptr;
    QWidget *btnDispLatestInfo = nullptr; // the refresh: it imports too
    // The application's exception handler.
    std::function<void(const QString &message)> reportException;
};

class TRaceCardFrame : public QObject {
    Q_OBJECT
public:
    using RaceGetter = std::function<TRace *()>;

    // race: the main window's race model (null until the start-up created it).
    TRaceCardFrame(const TRaceCardControls &controls, RaceGetter race, QObject *parent = nullptr);
    ~TRaceCardFrame() override;

    // The card's logic once the race model and the settings exist; null before.
    TRaceCard *Card();
    // While an import runs (the refresh, or the card's own odds fetch) every entry of the
    // card into an import window is disabled: the odds button, the race list, the bet
    // controls, and during the card's own fetch the refresh button. A click that still
    // arrives meanwhile does nothing.
    void SetImportRunning(bool running);

    QPushButton *btnOddsGet = nullptr;
    QLabel *lblJomei = nullptr;
    QLabel *stxtRaceNo = nullptr;
    TElidedLabel *lblRaceHeaderMain = nullptr;
    TElidedLabel *lblRaceHeaderSub = nullptr;
    QLabel *stxtTenko = nullptr;
    QLabel *stxtBabaJotai = nullptr;
    QComboBox *cboKakeshiki = nullptr;
    QComboBox *cboHoshiki = nullptr;
    TRightEdit *edtPackTensu = nullptr;
    QPushButton *btnSeiseki = nullptr;
    QPushButton *btnTohyo = nullptr;

    const TMarkSheet &Marks() const { return FMarks; }

signals:
    // The bet button built the combination table of the race model: the bet navigator opens
    // on it.
    void naviRequested();

public slots:
    // Opens the card of a race-list row key (the race list's click).
    void ShowDenma(const QByteArray &rowKey);
    void btnOddsGetClick();
    void grdDenmaMainClickCell(int col, int row);
    void grdDenmaMainCheckBoxClick(int col, int row, bool checked);
    void cboKakeshikiChange(int index);
    void cboHoshikiChange(int index);
    void btnSeisekiClick();
    void btnTohyoClick();

private:
    void BuildHeaderControls();
    void BuildBetControls();
    // The mark columns of the sheet's bet type and method, and its ticks, onto the grid.
    void SetKaimeColumns();
    void ShowTicks();
    void InitDenmaGrid();
    // Copies the card's cells, spans and check boxes into the grid.
    void FillGrid();
    // Copies the cell texts only (after the odds button).
    void FillTexts();
    void FitCellsToText();
    void ShowHeader();
    void ShowSilks();
    void ShowMessage(const RaceCard::TMessage &message);
    void Guarded(const std::function<void()> &work);

    TRaceCardControls FControls;
    RaceGetter FRaceGetter;
    std::unique_ptr<RaceCard::TCardLink> FJVLink;
    std::unique_ptr<RaceCard::TCardLink> FNVLink;
    std::unique_ptr<TRaceCard> FCard;
    TMarkSheet FMarks;
    TRace *FCardRace = nullptr;
    bool FShowing = false;
};
