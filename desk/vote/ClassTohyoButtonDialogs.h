#pragma once
// The screen side of the vote button for the bet navigator: warnings and the end-of-vote
// message through the message-box seam, the account dialogs through the modal seam, and the
// busy state (the controls the navigator names disabled, the hourglass) while a vote runs.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "desk/vote/ClassTohyoButton.h"

class TTohyoButtonDialogs : public TTohyoButtonUi {
public:
    // owner: the navigator window (parent of the boxes and dialogs).
    explicit TTohyoButtonDialogs(QWidget *owner);

    // The controls disabled while a vote runs (the grid, the vote button, the close button).
    void SetVoteControls(const QList<QWidget *> &controls);
    // The navigator's own focus and stake-cell selection.
    std::function<void()> OnFocusGrid;
    std::function<void(int index)> OnSelectStake;

    void Warning(const QString &text) override;
    void FocusGrid() override;
    void SelectStake(int index) override;
    bool ShowIpatAccountDialog() override;
    bool ShowRakutenAccountDialog() override;
    void SetVoting(bool voting) override;
    void ShowSummary(const TTohyoSummary &summary) override;

private:
    QPointer<QWidget> owner_;
    QList<QPointer<QWidget>> controls_;
    bool busy_ = false;
};
