/*
 * Builds a panel of extraction conditions, where each row holds a lower edit, an upper edit and a
 * box that switches between "at least" and a range. BuildRow makes the rows, and the constructor
 * then copies their widget pointers to the public names, so both ways of access reach the same
 * controls. Toggling a box runs the mode setter of its row, and leaving an edit passes its text to
 * the ChushutsuJoken checks, which hold the rules and return the message to show. The two leave
 * handlers share checking_, so that a warning cannot start another one. The odds row can also be
 * checked and matched against an odds text by callers.
 */
#include "desk/navi/FrameChushutsuJoken.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desk/navi/UnitKeyFilter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RightEdit.h"

using ChushutsuJoken::TRow;

namespace {

// Stored as UTF-8 bytes, hence QString::fromUtf8 at each use.
const char kWarning[] = "警告";

} // namespace

TfraChushutsuJoken::TfraChushutsuJoken(QWidget *parent) : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(2);
    const QString digitsPoint = QStringLiteral(".");
    tekichuRitsu_ = BuildRow(pnlMain, QStringLiteral("TekichuRitsu"), QStringLiteral("的中率："), QStringLiteral("%以上"),
                             QStringLiteral("%未満"), 6, digitsPoint);
    kitaichi_ = BuildRow(pnlMain, QStringLiteral("Kitaichi"), QStringLiteral("期待値："), QStringLiteral("%以上"),
                         QStringLiteral("%未満"), 6, digitsPoint);
    // This row alone hands "-" to the key filter besides the point, and its length limit is 5
    // characters instead of 6.
    hyoukachi_ = BuildRow(pnlMain, QStringLiteral("Hyoukachi"), QStringLiteral("評価値："), QStringLiteral("以上"),
                          QStringLiteral("未満"), 5, QStringLiteral(".-"));
    odds_ = BuildRow(pnlMain, QStringLiteral("Odds"), QStringLiteral("オッズ："), QStringLiteral("倍以上"),
                     QStringLiteral("倍"), 6, digitsPoint);
    for (TRowControls *r : {&tekichuRitsu_, &kitaichi_, &hyoukachi_, &odds_})
        mainLayout->addWidget(r->row);
    outer->addWidget(pnlMain);

    pnlTekichuRitsuGokei = new QWidget(this);
    pnlTekichuRitsuGokei->setObjectName(QStringLiteral("pnlTekichuRitsuGokei"));
    auto *gokeiLayout = new QVBoxLayout(pnlTekichuRitsuGokei);
    gokeiLayout->setContentsMargins(0, 0, 0, 0);
    tekichuRitsuGokei_ = BuildRow(pnlTekichuRitsuGokei, QStringLiteral("TekichuRitsuGokei"),
                                  QStringLiteral("的中率合計："), QStringLiteral("%以上"), QStringLiteral("%未満"), 6,
                                  digitsPoint);
    gokeiLayout->addWidget(tekichuRitsuGokei_.row);
    outer->addWidget(pnlTekichuRitsuGokei);

    pnlHeikinTekichuRitsu = new QWidget(this);
    pnlHeikinTekichuRitsu->setObjectName(QStringLiteral("pnlHeikinTekichuRitsu"));
    auto *heikinLayout = new QHBoxLayout(pnlHeikinTekichuRitsu);
    heikinLayout->setContentsMargins(0, 0, 0, 0);
    chkHeikinTekichuRitsuEnabled = new QCheckBox(pnlHeikinTekichuRitsu);
    chkHeikinTekichuRitsuEnabled->setObjectName(QStringLiteral("chkHeikinTekichuRitsuEnabled"));
    heikinLayout->addWidget(chkHeikinTekichuRitsuEnabled);
    heikin_ = BuildRow(pnlHeikinTekichuRitsu, QStringLiteral("HeikinTekichuRitsuKeisu"), QStringLiteral("平均的中率 ×"),
                       QStringLiteral("以上"), QStringLiteral("未満"), 6, digitsPoint);
    heikinLayout->addWidget(heikin_.row, 1);
    outer->addWidget(pnlHeikinTekichuRitsu);
    // The range box of the average row is named after the row, not after its edits.
    heikin_.range->setObjectName(QStringLiteral("chkHeikinTekichuRitsuRange"));

    // Has to follow the BuildRow calls, because these are plain copies of the pointers. The
    // connects below already use them.
    edtTekichuRitsu1 = tekichuRitsu_.lower;
    edtTekichuRitsu2 = tekichuRitsu_.upper;
    chkTekichuRitsuRange = tekichuRitsu_.range;
    edtKitaichi1 = kitaichi_.lower;
    edtKitaichi2 = kitaichi_.upper;
    chkKitaichiRange = kitaichi_.range;
    edtHyoukachi1 = hyoukachi_.lower;
    edtHyoukachi2 = hyoukachi_.upper;
    chkHyoukachiRange = hyoukachi_.range;
    edtOdds1 = odds_.lower;
    edtOdds2 = odds_.upper;
    chkOddsRange = odds_.range;
    edtTekichuRitsuGokei1 = tekichuRitsuGokei_.lower;
    edtTekichuRitsuGokei2 = tekichuRitsuGokei_.upper;
    chkTekichuRitsuGokeiRange = tekichuRitsuGokei_.range;
    edtHeikinTekichuRitsuKeisu1 = heikin_.lower;
    edtHeikinTekichuRitsuKeisu2 = heikin_.upper;
    chkHeikinTekichuRitsuRange = heikin_.range;

    // toggled also fires when code changes a box with setChecked, so the upper fields follow
    // values set by the program. It does not fire when the state stays the same.
    connect(chkTekichuRitsuRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetTekichuRitsuRangeMode);
    connect(chkKitaichiRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetKitaichiRangeMode);
    connect(chkHyoukachiRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetHyoukachiRangeMode);
    connect(chkOddsRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetOddsRangeMode);
    connect(chkTekichuRitsuGokeiRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetTekichuRitsuGokeiRangeMode);
    connect(chkHeikinTekichuRitsuRange, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetHeikinTekichuRitsuRangeMode);
    connect(chkHeikinTekichuRitsuEnabled, &QCheckBox::toggled, this, &TfraChushutsuJoken::SetHeikinTekichuRitsuEnabled);

    // The average row is left out because its two edits are judged together by a handler of its
    // own.
    const struct {
        TRowControls *controls;
        TRow row;
    } checked[] = {
        {&tekichuRitsu_, TRow::TekichuRitsu},     {&kitaichi_, TRow::Kitaichi},
        {&hyoukachi_, TRow::Hyoukachi},           {&odds_, TRow::Odds},
        {&tekichuRitsuGokei_, TRow::TekichuRitsuGokei},
    };
    // The lambdas take row and edit by value, since the table and the loop variables are gone by
    // the time an edit is left.
    for (const auto &c : checked) {
        for (QLineEdit *edit : {static_cast<QLineEdit *>(c.controls->lower), static_cast<QLineEdit *>(c.controls->upper)})
            connect(edit, &QLineEdit::editingFinished, this, [this, row = c.row, edit] { EditLeft(row, edit); });
    }
    for (QLineEdit *edit : {static_cast<QLineEdit *>(heikin_.lower), static_cast<QLineEdit *>(heikin_.upper)})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { HeikinTekichuRitsuLeft(edit); });

    // The boxes start unticked and so send no toggled signal. The upper fields must be hidden by
    // hand here.
    for (TRowControls *r : {&tekichuRitsu_, &kitaichi_, &hyoukachi_, &odds_, &tekichuRitsuGokei_, &heikin_})
        SetRangeMode(*r, false);
    SetOddsRangeMode(false);
}

// Derives every object name from stem: "Odds" gives rowOdds, lblOdds, edtOdds1, lblOdds1,
// edtOdds2, lblOdds2 and chkOddsRange. The widgets belong to the row widget, and the returned
// struct only points at them. The caller still has to put the row into a layout.
TfraChushutsuJoken::TRowControls TfraChushutsuJoken::BuildRow(QWidget *parent, const QString &stem,
                                                              const QString &caption, const QString &lowerText,
                                                              const QString &upperText, int maxLength,
                                                              const QString &keys) {
    TRowControls r;
    r.row = new QWidget(parent);
    r.row->setObjectName(QStringLiteral("row") + stem);
    auto *layout = new QHBoxLayout(r.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // One filter serves both edits. installEventFilter does not take ownership, so the row is its
    // parent and it lives as long as they do.
    auto *filter = new TKeyFilter(keys, r.row);
    r.caption = new QLabel(caption, r.row);
    r.caption->setObjectName(QStringLiteral("lbl") + stem);
    r.lower = new TRightEdit(r.row);
    r.lower->setObjectName(QStringLiteral("edt") + stem + u'1');
    r.afterLower = new QLabel(lowerText, r.row);
    r.afterLower->setObjectName(QStringLiteral("lbl") + stem + u'1');
    r.upper = new TRightEdit(r.row);
    r.upper->setObjectName(QStringLiteral("edt") + stem + u'2');
    r.afterUpper = new QLabel(upperText, r.row);
    r.afterUpper->setObjectName(QStringLiteral("lbl") + stem + u'2');
    r.range = new QCheckBox(QStringLiteral("範囲指定"), r.row);
    r.range->setObjectName(QStringLiteral("chk") + stem + QStringLiteral("Range"));
    for (TRightEdit *e : {r.lower, r.upper}) {
        // The limit counts the point too: with 6, "100.00" just fits.
        e->setMaxLength(maxLength);
        e->setFixedWidth(56);
        e->installEventFilter(filter);
    }
    layout->addWidget(r.caption);
    layout->addWidget(r.lower);
    layout->addWidget(r.afterLower);
    layout->addWidget(r.upper);
    layout->addWidget(r.afterUpper);
    layout->addWidget(r.range);
    layout->addStretch(1);
    return r;
}

// Only hides or shows the upper edit and its label. A text typed there stays and is back when the
// range is switched on again.
void TfraChushutsuJoken::SetRangeMode(TRowControls &row, bool on) {
    row.upper->setVisible(on);
    row.afterUpper->setVisible(on);
}

// The lower label has to change as well, so that the row reads "10倍～20倍" with a range and "10倍以上"
// without.
void TfraChushutsuJoken::SetOddsRangeMode(bool on) {
    SetRangeMode(odds_, on);
    odds_.afterLower->setText(on ? QStringLiteral("倍～") : QStringLiteral("倍以上"));
}

void TfraChushutsuJoken::SetTekichuRitsuRangeMode(bool on) { SetRangeMode(tekichuRitsu_, on); }
void TfraChushutsuJoken::SetKitaichiRangeMode(bool on) { SetRangeMode(kitaichi_, on); }
void TfraChushutsuJoken::SetHyoukachiRangeMode(bool on) { SetRangeMode(hyoukachi_, on); }
void TfraChushutsuJoken::SetTekichuRitsuGokeiRangeMode(bool on) { SetRangeMode(tekichuRitsuGokei_, on); }
void TfraChushutsuJoken::SetHeikinTekichuRitsuRangeMode(bool on) { SetRangeMode(heikin_, on); }

// The plain hit rate row and the average row exclude each other: ticking the box disables the
// first and enables the second, and unticking swaps them back. The box itself is in neither list,
// so it stays usable. Texts and range ticks are kept while a row is disabled.
void TfraChushutsuJoken::SetHeikinTekichuRitsuEnabled(bool on) {
    for (QWidget *w : std::initializer_list<QWidget *>{tekichuRitsu_.caption, tekichuRitsu_.lower, tekichuRitsu_.afterLower,
                                                       tekichuRitsu_.upper, tekichuRitsu_.afterUpper, tekichuRitsu_.range})
        w->setEnabled(!on);
    for (QWidget *w : std::initializer_list<QWidget *>{heikin_.caption, heikin_.lower, heikin_.afterLower, heikin_.upper,
                                                       heikin_.afterUpper, heikin_.range})
        w->setEnabled(on);
}

// Built afresh from the controls on each call, so it reflects what is typed now. The upper text is
// passed even while hidden, together with the range flag.
ChushutsuJoken::TOddsJoken TfraChushutsuJoken::OddsJoken() const {
    return ChushutsuJoken::TOddsJoken(chkOddsRange->isChecked(), edtOdds1->text(), edtOdds2->text());
}

// Returns 0 when the odds condition passes. Otherwise it warns, puts the focus on the lower odds
// edit, whichever bound is wrong, and returns -900, on which the caller should stop.
int TfraChushutsuJoken::CheckOddsJoken() {
    const ChushutsuJoken::TOddsJoken joken = OddsJoken();
    if (joken.Check() == 0)
        return 0;
    Dialogs::Warning(this, QString::fromUtf8(kWarning), ChushutsuJoken::TOddsJoken::Message());
    edtOdds1->setFocus();
    return -900;
}

// Shows no message for a bad condition; CheckOddsJoken does that and has to be called separately.
bool TfraChushutsuJoken::IsOddsJokenMatch(const QString &oddsText) const { return OddsJoken().Match(oddsText); }

// Hides the containers, not the single edits, so a later range toggle in a hidden row cannot bring
// its upper field back on screen.
void TfraChushutsuJoken::ShowOddsRowOnly() {
    for (TRowControls *r : {&tekichuRitsu_, &kitaichi_, &hyoukachi_})
        r->row->hide();
    pnlTekichuRitsuGokei->hide();
    pnlHeikinTekichuRitsu->hide();
}

// Judges the one edit just left by the rule of its row, without comparing it with the other bound.
void TfraChushutsuJoken::EditLeft(TRow row, QLineEdit *edit) {
    if (checking_)
        return;
    const QString message = ChushutsuJoken::CheckLeftEdit(row, edit->text());
    if (message.isEmpty())
        return;
    // The dialog and setFocus both move the focus, which can make an edit emit editingFinished
    // again. Without the flag that would open a second warning on top of the first. It must be
    // reset on every way out.
    checking_ = true;
    Dialogs::Warning(this, QString::fromUtf8(kWarning), message);
    edit->clear();
    edit->setFocus();
    checking_ = false;
}

// Runs only while the average condition is ticked and the edit just left has text. Leaving an
// empty upper edit is therefore silent, while leaving a lower edit with "1.2" checks the pair even
// if the upper one is empty.
void TfraChushutsuJoken::HeikinTekichuRitsuLeft(QLineEdit *edit) {
    if (checking_ || !chkHeikinTekichuRitsuEnabled->isChecked() || edit->text().isEmpty())
        return;
    const QString message = ChushutsuJoken::CheckHeikinTekichuRitsu(edtHeikinTekichuRitsuKeisu1->text(),
                                                                    edtHeikinTekichuRitsuKeisu2->text());
    if (message.isEmpty())
        return;
    checking_ = true;
    Dialogs::Warning(this, QString::fromUtf8(kWarning), message);
    // Unlike EditLeft, the text is kept, and the focus returns to it for correction.
    edit->setFocus();
    checking_ = false;
}
