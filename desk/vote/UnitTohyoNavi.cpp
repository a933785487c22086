/*
 * Connects the navigator's vote button to the vote code. Install registers Click as the handler;
 * Click turns the window's rows and race into plain values and hands them to TohyoButton::Click
 * with a sender and a screen side. Those two live in a holder made at the first click and reused
 * for later ones, while the wrapper that marks the window busy lasts for one click.
 */
#include "desk/vote/UnitTohyoNavi.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/navi/ClassBakenNavi.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/vote/ClassTohyoButton.h"
#include "desk/vote/ClassTohyoButtonDialogs.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTohyoPorts.h"

#include <QObject>
#include <QPushButton>
#include <QTableView>

namespace TohyoNavi {

namespace {

// What a navigator window keeps for its votes: the sender and the screen side of the
// button. A child of the window, freed with it (lines not yet logged wait in their journals
// on the disk, not here).
class TTohyoHolder : public QObject {
public:
    // Dereferences Config and ErrorLog, so both must exist first; Click checks them before making
    // a holder.
    explicit TTohyoHolder(TfrmBakenNavi &navi)
        : QObject(&navi), sender(*Config, *ErrorLog, &rakuten, IpatBetPort()), ui(&navi) {
        setObjectName(QStringLiteral("TohyoHolder"));
        ui.SetVoteControls(QList<QWidget *>{navi.grdNavi, navi.btnTohyo, navi.btnClose});
        ui.OnFocusGrid = [&navi] { navi.grdNavi->setFocus(); };
        ui.OnSelectStake = [&navi](int index) {
            const QModelIndex cell = navi.GridModel()->index(index, TNaviGridModel::ColStake);
            navi.grdNavi->setCurrentIndex(cell);
            navi.grdNavi->scrollTo(cell);
        };
    }
    // Must stay declared before sender: members are built in this order and destroyed in reverse,
    // so the pointer sender receives refers to a live port throughout.
    TNVLinkRakutenPort rakuten;
    TTohyoKaime sender;
    TTohyoButtonDialogs ui;
};

// Marks the navigator busy as long as the controls are held.
class TNaviVotingUi : public TTohyoButtonUi {
public:
    TNaviVotingUi(TfrmBakenNavi &navi, TTohyoButtonUi &inner) : navi_(navi), inner_(inner) {}
    void Warning(const QString &text) override { inner_.Warning(text); }
    void FocusGrid() override { inner_.FocusGrid(); }
    void SelectStake(int index) override { inner_.SelectStake(index); }
    bool ShowIpatAccountDialog() override { return inner_.ShowIpatAccountDialog(); }
    bool ShowRakutenAccountDialog() override { return inner_.ShowRakutenAccountDialog(); }
    void SetVoting(bool voting) override {
        navi_.SetBusy(voting);
        inner_.SetVoting(voting);
    }
    void ShowSummary(const TTohyoSummary &summary) override { inner_.ShowSummary(summary); }

private:
    TfrmBakenNavi &navi_;
    TTohyoButtonUi &inner_;
};

} // namespace

// Unchecked rows are kept too, so a position in this list equals the row's position in
// navi.Rows().
QList<TTohyoRow> Rows(const TBakenNavi &navi) {
    QList<TTohyoRow> rows;
    rows.reserve(navi.RowCount());
    for (const TNaviRow &r : navi.Rows())
        rows.append({r.Checked, r.Stake, r.Kakeshiki, r.First, r.Second, r.Third});
    return rows;
}

TTohyoRace Race(const TBakenNaviRaceInfo &info) { return {info.RaceDate, info.JyoCode, info.RaceNum}; }

void Click(TfrmBakenNavi &navi) {
    if (!Config || !ErrorLog)
        return;
    // The holder is found by its object name alone and cast unchecked, so no other direct child of
    // the window may carry that name.
    auto *holder = static_cast<TTohyoHolder *>(
        navi.findChild<QObject *>(QStringLiteral("TohyoHolder"), Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new TTohyoHolder(navi);
    TNaviVotingUi ui(navi, holder->ui);
    TohyoButton::Click(Rows(navi.Navi()), Race(navi.Navi().RaceInfo()), holder->sender, ui, *Config, *ErrorLog);
}

void Install() { TfrmBakenNavi::SetTohyoHandler(&Click); }

} // namespace TohyoNavi
