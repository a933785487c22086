#pragma once
// The extraction-conditions frame: condition rows for hit rate, expected value, evaluation
// value, odds, hit-rate sum and average hit rate, each a lower and an upper bound and a
// range box. The bet navigator embeds it as fraNaviJoken and shows the odds row only;
// the odds condition is the one that takes part in an extraction. The other rows keep
// and check what is entered. The checks themselves are ChushutsuJoken's.
#include <QWidget>

#include "desk/navi/ClassChushutsuJoken.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TRightEdit;

class TfraChushutsuJoken : public QWidget {
    Q_OBJECT
public:
    explicit TfraChushutsuJoken(QWidget *parent = nullptr);

    // Range boxes: with the range on, the row's upper edit and the label after it are
    // shown; off, both are hidden. The odds row also switches the label after its lower
    // edit between "倍～" and "倍以上".
    void SetOddsRangeMode(bool on);
    void SetTekichuRitsuRangeMode(bool on);
    void SetKitaichiRangeMode(bool on);
    void SetHyoukachiRangeMode(bool on);
    void SetTekichuRitsuGokeiRangeMode(bool on);
    void SetHeikinTekichuRitsuRangeMode(bool on);
    // The average-hit-rate row enabled (and the hit-rate row disabled), or the reverse.
    void SetHeikinTekichuRitsuEnabled(bool on);

    // 0; or -900 after the range message, the focus on edtOdds1.
    int CheckOddsJoken();
    // The odds condition as entered.
    ChushutsuJoken::TOddsJoken OddsJoken() const;
    // Whether a grid row's odds text meets the odds condition.
    bool IsOddsJokenMatch(const QString &oddsText) const;

    // Shows the odds row only (as the navigator embeds the frame).
    void ShowOddsRowOnly();

    // Controls (object names as the frame's designer gave them).
    TRightEdit *edtTekichuRitsu1 = nullptr;
    TRightEdit *edtTekichuRitsu2 = nullptr;
    QCheckBox *chkTekichuRitsuRange = nullptr;
    TRightEdit *edtKitaichi1 = nullptr;
    TRightEdit *edtKitaichi2 = nullptr;
    QCheckBox *chkKitaichiRange = nullptr;
    TRightEdit *edtHyoukachi1 = nullptr;
    TRightEdit *edtHyoukachi2 = nullptr;
    QCheckBox *chkHyoukachiRange = nullptr;
    TRightEdit *edtOdds1 = nullptr;
    TRightEdit *edtOdds2 = nullptr;
    QCheckBox *chkOddsRange = nullptr;
    TRightEdit *edtTekichuRitsuGokei1 = nullptr;
    TRightEdit *edtTekichuRitsuGokei2 = nullptr;
    QCheckBox *chkTekichuRitsuGokeiRange = nullptr;
    TRightEdit *edtHeikinTekichuRitsuKeisu1 = nullptr;
    TRightEdit *edtHeikinTekichuRitsuKeisu2 = nullptr;
    QCheckBox *chkHeikinTekichuRitsuRange = nullptr;
    QCheckBox *chkHeikinTekichuRitsuEnabled = nullptr;
    QWidget *pnlMain = nullptr;
    QWidget *pnlTekichuRitsuGokei = nullptr;
    QWidget *pnlHeikinTekichuRitsu = nullptr;

private:
    // One condition row's controls.
    struct TRowControls {
        QWidget *row = nullptr;   // the row's own strip
        QLabel *caption = nullptr;
        TRightEdit *lower = nullptr;
        QLabel *afterLower = nullptr;
        TRightEdit *upper = nullptr;
        QLabel *afterUpper = nullptr;
        QCheckBox *range = nullptr;
    };
    TRowControls BuildRow(QWidget *parent, const QString &stem, const QString &caption, const QString &lowerText,
                          const QString &upperText, int maxLength, const QString &keys);
    void SetRangeMode(TRowControls &row, bool on);
    // Checks an edit that was left.
    void EditLeft(ChushutsuJoken::TRow row, QLineEdit *edit);
    void HeikinTekichuRitsuLeft(QLineEdit *edit);

    TRowControls tekichuRitsu_, kitaichi_, hyoukachi_, odds_, tekichuRitsuGokei_, heikin_;
    bool checking_ = false; // a check's message is on screen
};
