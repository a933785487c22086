/*
 * Shows the vote's warnings, account dialogs and result on screen, and holds the busy state
 * between the two SetVoting calls that bracket a vote. Focus and cell selection are passed on to
 * callbacks the navigator sets.
 */
#include "desk/vote/ClassTohyoButtonDialogs.h"

#include "desk/accounts/FormIpatNinshoCode.h"
#include "desk/accounts/FormRakutenNinshoCode.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCursor>

namespace {
const QString kTitle = QStringLiteral("馬券ナビゲーション");
}

TTohyoButtonDialogs::TTohyoButtonDialogs(QWidget *owner) : owner_(owner) {}

void TTohyoButtonDialogs::SetVoteControls(const QList<QWidget *> &controls) {
    controls_.clear();
    for (QWidget *w : controls)
        controls_.append(w);
}

void TTohyoButtonDialogs::Warning(const QString &text) { Dialogs::Warning(owner_, kTitle, text); }

void TTohyoButtonDialogs::FocusGrid() {
    // The callback is optional; calling an empty std::function would throw.
    if (OnFocusGrid)
        OnFocusGrid();
}

void TTohyoButtonDialogs::SelectStake(int index) {
    if (OnSelectStake)
        OnSelectStake(index);
}

bool TTohyoButtonDialogs::ShowIpatAccountDialog() {
    TfrmIpatNinshoCode dialog(owner_);
    return Dialogs::ExecModal(&dialog) == QDialog::Accepted;
}

bool TTohyoButtonDialogs::ShowRakutenAccountDialog() {
    TfrmRakutenNinshoCode dialog(owner_);
    return Dialogs::ExecModal(&dialog) == QDialog::Accepted;
}

void TTohyoButtonDialogs::SetVoting(bool voting) {
    // QPointer turns null when its widget is destroyed, so controls deleted during a vote are
    // skipped.
    for (const QPointer<QWidget> &w : std::as_const(controls_)) {
        if (w)
            w->setEnabled(!voting);
    }
    // Qt stacks override cursors, so each push needs exactly one pop. busy_ ensures this: a
    // repeated call with the same value leaves the stack alone.
    if (voting && !busy_)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (!voting && busy_)
        QApplication::restoreOverrideCursor();
    busy_ = voting;
}

void TTohyoButtonDialogs::ShowSummary(const TTohyoSummary &summary) {
    if (summary.Warns())
        Dialogs::Warning(owner_, kTitle, summary.Text());
    else
        Dialogs::Information(owner_, kTitle, summary.Text());
}
