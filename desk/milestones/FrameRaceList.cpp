/*
 * Shows the races of one person or of the whole day in a two-column grid and announces the race
 * that is clicked. ShowRaceList builds the entries from the runner and race files, keeps them in
 * FRaceList and mirrors them into the grid, with the row key in the second column. A click reads
 * that key back, stores it and emits raceChosen. Ticking the box runs the same fill with the key
 * for all races. Work started by the box or by a click passes through Guarded, while a direct
 * caller of ShowRaceList gets its exceptions.
 */
#include "desk/milestones/FrameRaceList.h"

#include <QAbstractButton>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include "data/ClassConfig.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitGeneral.h"
#include "desk/app/ClassStartup.h"
#include "desk/milestones/UnitMemoryList.h"
#include "platform/Clock.h"
#include "platform/ui/AdvGrid.h"

namespace {

// Without a configuration the first wording, index 0, is used.
int Wording() { return Config ? Config->ExplainTypeItemIndex : 0; }

QFont PixelFont(const QString &family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// The replacement works on a copy, so the caller's text stays unchanged. A null memo is accepted
// and nothing happens.
void SetMemoText(QPlainTextEdit *memo, const QString &text) {
    if (memo)
        memo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The grid and the check box must exist, as both are used without a check. The store is fetched
// through the getter at each use, so it may still be null here.
TRaceListFrame::TRaceListFrame(const TMainListControls &controls, StoreGetter store, QObject *parent)
    : QObject(parent), FControls(controls), FStore(std::move(store)) {
    setObjectName(QStringLiteral("frmRaceList"));
    TAdvGrid *grid = FControls.grdRaceList;
    grid->SetColCount(2);
    grid->SetRowCount(1);
    grid->SetRowSelect(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 13));
    grid->SetDefaultRowHeight(19);
    grid->SetHeaderAlignment(Qt::AlignCenter);
    InitGrid();
    connect(grid, &TAdvGrid::cellClicked, this, &TRaceListFrame::grdRaceListClick);
    // Also run when the refresh unticks the box.
    connect(FControls.chkAllRaceList, &QAbstractButton::toggled, this, &TRaceListFrame::chkAllRaceListClick);
}

void TRaceListFrame::InitGrid() {
    TAdvGrid *grid = FControls.grdRaceList;
    for (int col = 0; col < 2; ++col)
        grid->SetColWidth(col, RaceList::ColumnWidth(col));
}

// Catches everything, so an exception from the work does not travel on into Qt's event handling.
void TRaceListFrame::Guarded(const std::function<void()> &work) {
    try {
        work();
    } catch (...) {
        const QString message = TStartup::ExceptionMessage(std::current_exception());
        if (FControls.reportException)
            FControls.reportException(message);
    }
}

bool TRaceListFrame::IsInRaceList(const QByteArray &raceKey) const { return RaceList::IsInRaceList(FRaceList, raceKey); }

void TRaceListFrame::ShowRaceList(const QByteArray &listKey) {
    TRecordStore *store = Store();
    // Leaves the grid, the panel and FRaceList as they were, so an earlier list stays visible.
    if (!store || !store->File("SE") || store->SE().Count() == 0)
        return;
    // The C locale keeps the digits plain ASCII whatever the user's settings, as the Latin-1
    // conversion and comparison with record dates need; month 3 becomes "03".
    const QByteArray today = QLocale::c().toString(Clock::Today(), QStringLiteral("yyyyMMdd")).toLatin1();
    FRaceList = RaceList::Build(store->SE(), store->File("RA"), listKey, FControls.chkAllRaceList->isChecked(), today);

    TAdvGrid *grid = FControls.grdRaceList;
    // Hidden before the refill and shown again only at the end, so with no races the panel stays
    // hidden and the message area gives the hint instead.
    FControls.pnlMainRaceList->hide();
    InitGrid();
    grid->SetRowCount(RaceCount() + 1);
    if (FRaceList.empty()) {
        SetMemoText(FControls.memMain, MemoryList::ClickHint(Wording()));
        return;
    }
    grid->BeginUpdate();
    grid->ClearAll();
    grid->SetCell(0, 0, RaceList::HeaderText());
    for (int i = 0; i < RaceCount(); ++i) {
        const TRaceListEntry &e = FRaceList.at(static_cast<size_t>(i));
        grid->SetCell(0, i + 1, RaceList::RowText(e));
        // The row carries its own key, so a click needs no index into FRaceList.
        grid->SetCell(1, i + 1, QString::fromLatin1(e.RowKey()));
    }
    grid->EndUpdate();
    grid->SelectRow(0);
    FControls.pnlMainRaceList->show();
    SetMemoText(FControls.memMain, QStringLiteral("レースをクリックすると出馬表が表示") + GetGobiSaremasu(Wording()));
}

// Both ticking and unticking clear away the race card panel, the list and the picked person.
// Unticking stops there, and the list returns with the next person clicked.
void TRaceListFrame::chkAllRaceListClick() {
    if (FControls.pnlMainRight)
        FControls.pnlMainRight->hide();
    FControls.pnlMainRaceList->hide();
    FControls.grdMemoryList->SelectRow(0);
    if (!FControls.chkAllRaceList->isChecked())
        return;
    FControls.grdMemoryList->setEnabled(false);
    // The guard outlives the Guarded call, so the milestone grid is enabled again even when the
    // fill fails.
    const auto enable = qScopeGuard([this] { FControls.grdMemoryList->setEnabled(true); });
    Guarded([this] { ShowRaceList(RaceList::kAllRacesKey); });
}

void TRaceListFrame::grdRaceListClick(int col, int row) {
    Q_UNUSED(col);
    // The header row opens nothing.
    if (row <= 0 || row >= FControls.grdRaceList->RowCount())
        return;
    // Stored before the signal goes out, so a receiver that asks SelectedRaceKey() already gets
    // the new race.
    FSelectedRaceKey = FControls.grdRaceList->Cell(1, row).toLatin1();
    FControls.grdRaceList->SelectRow(row);
    // Directly connected receivers run inside the emit, so Guarded covers their exceptions as
    // well.
    Guarded([this] { emit raceChosen(FSelectedRaceKey); });
}
