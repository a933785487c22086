/*
 * Runs the navigator window: it builds the controls, carries their contents from and to the
 * configuration, and turns button clicks into calls on navi_, which holds the rows and does the
 * calculations. Most handlers follow one path: leave if busy, gather the inputs, call navi_, let
 * model_ announce the new values, then show the returned notice and move the focus. ShowFor is the
 * entry; it reuses the one registered window or creates it, and fills it before showing it. The
 * busy flag blocks closing, a change of race and the calculating handlers.
 */
#include "desk/navi/FormBakenNavi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"
#include "data/UnitGeneral.h"
#include "desk/app/FormMain.h"
#include "desk/navi/ClassNaviGridModel.h"
#include "desk/navi/FrameChushutsuJoken.h"
#include "desk/navi/UnitKeyFilter.h"
#include "desk/navi/UnitNaviSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RightEdit.h"

namespace {

// The window ShowFor reuses. The constructor sets it and the destructor clears it, so it does not
// dangle after a close deletes the form.
TfrmBakenNavi *instance = nullptr;
// The handler belongs to no single window: it is created at first use, can be set before a form
// exists and outlives each form.
TfrmBakenNavi::TohyoHandler &TohyoHandlerSlot() {
    static TfrmBakenNavi::TohyoHandler handler;
    return handler;
}

// Widths of grid columns 0 to 7; the hidden columns 8 to 16 have none.
const int kColumnWidths[TNaviGridModel::ColPayout + 1] = {10, 46, 60, 60, 70, 60, 70, 70};

// The odds fetch through the two data components' import windows.
class TLinkOddsService : public TNaviOddsService {
public:
    // Without a configuration neither component counts as installed.
    bool Installed(bool local) const override {
        return Config && (local ? Config->NVLinkInstalled : Config->JVLinkInstalled);
    }
    int RequestSokuhoOdds(bool local, const QString &course, int race, const QDate &date) override {
        // An import window that is working already (its routines pump messages) is not
        // entered a second time.
        if (local) {
            // A window that does not exist gets the same answer as a busy one, -900, so the caller
            // has one refusal to deal with.
            if (!frmNVLink || frmNVLink->IsBusy())
                return -900;
            return frmNVLink->RequestSokuhoOdds(course, race, date);
        }
        if (!frmJVLink || frmJVLink->IsBusy())
            return -900;
        return frmJVLink->RequestSokuhoOdds(course, race, date);
    }
};

// The stake cell's editor: digits only; Enter commits and, when the stake was accepted,
// moves on to the stake of the next row (not from the last row).
class TStakeDelegate : public QStyledItemDelegate {
public:
    TStakeDelegate(TNaviGridModel *model, QTableView *view)
        : QStyledItemDelegate(view), model_(model), view_(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *edit = new TRightEdit(parent);
        edit->setObjectName(QStringLiteral("edtStake"));
        edit->setMaxLength(8);
        // The pattern also matches an empty text, so the cell can be emptied; what an empty stake
        // means is left to SetStakeText.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        return edit;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *editor = qobject_cast<QWidget *>(object);
                // Taken before the editor closes, because the step to the next row must start from
                // the row that was edited.
                const QModelIndex current = view_->currentIndex();
                // The view handles this signal at once and writes through setData, so
                // LastEditAccepted below already speaks of this edit. NoHint keeps the view from
                // moving to another cell on its own.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // After a refused stake the current cell stays where it is, so the user can
                // correct it. In a grid of 5 rows, row 3 moves on to row 4, while row 4 fails 4 +
                // 1 < 5 and stays.
                if (model_->LastEditAccepted() && current.isValid() && current.row() + 1 < model_->rowCount()) {
                    const QModelIndex next = model_->index(current.row() + 1, TNaviGridModel::ColStake);
                    view_->setCurrentIndex(next);
                    view_->edit(next);
                }
                // The key is used up here; handed on, the base class would commit and close a
                // second time.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TNaviGridModel *model_;
    QTableView *view_;
};

// A click on the stake cell that is already the current one opens its editor at once.
// The view's own "selected clicked" trigger waits for the double-click interval first, and
// keys typed in that wait were lost or began an edit of their own.
class TClickToEdit : public QObject {
public:
    // Being a child of the view, the filter is deleted with it, so view_ needs no separate care.
    explicit TClickToEdit(QTableView *view) : QObject(view), view_(view) { view->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        // Mouse events only: the view is no longer whole while its viewport is destroyed.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        if (object != view_->viewport())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex at = view_->indexAt(mouse->position().toPoint());
            // The filter sees the press before the view does, so currentIndex is still the cell
            // from before this click. A first click on a cell therefore only selects it, and the
            // second one edits. The index is persistent so that a model reset between press and
            // release makes it invalid instead of leaving it on a wrong row.
            pressed_ = mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier && at.isValid() &&
                               at == view_->currentIndex() && at.column() == TNaviGridModel::ColStake
                           ? QPersistentModelIndex(at)
                           : QPersistentModelIndex();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Copied and cleared first, so one press can open the editor once at most, whatever
            // the release finds.
            const QPersistentModelIndex pressed = pressed_;
            pressed_ = QPersistentModelIndex();
            // The release must be on the pressed cell and that cell must still be current;
            // dragging off it cancels the edit.
            if (mouse->button() == Qt::LeftButton && pressed.isValid() &&
                view_->indexAt(mouse->position().toPoint()) == pressed && pressed == view_->currentIndex())
                view_->edit(pressed); // refused while an editor is open
        }
        // Nothing is swallowed: the view still does its own selecting with both events.
        return false;
    }

private:
    QTableView *view_;
    QPersistentModelIndex pressed_;
};

// The key filter is shared by several edits and is not owned by them; it must live as long as they
// do.
TRightEdit *NumberEdit(const QString &name, int maxLength, QObject *filter, QWidget *parent) {
    auto *e = new TRightEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->installEventFilter(filter);
    return e;
}

QLabel *Label(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfrmBakenNavi::TfrmBakenNavi(TErrorLog &log, QWidget *parent) : QWidget(parent), log_(log), navi_(log) {
    setObjectName(QStringLiteral("frmBakenNavi"));
    setWindowTitle(QString::fromUtf8(TBakenNavi::Caption));
    instance = this;
    // The controls must exist before FormCreate, which writes the stored settings into them and
    // calls their handlers.
    BuildControls();
    FormCreate();
}

TfrmBakenNavi::~TfrmBakenNavi() {
    // A newer form may have taken the place in the meantime, and its entry must not be wiped.
    if (instance == this)
        instance = nullptr;
}

TfrmBakenNavi *TfrmBakenNavi::Instance() { return instance; }

void TfrmBakenNavi::SetBusy(bool busy) {
    busy_ = busy;
    // A second SetBusy(true) keeps the guard that is there, so a single SetBusy(false) ends the
    // busy state.
    if (busy && !busyGuard_)
        busyGuard_ = std::make_unique<TBusyGuard>();
    // Enabled again before the guard goes, so whoever reacts to the end of the busy state finds
    // usable buttons.
    for (QWidget *w : std::initializer_list<QWidget *>{btnOddsSaishutoku, btnHaibun, btnChushutsu})
        w->setEnabled(!busy);
    if (!busy)
        busyGuard_.reset(); // the last guard: the busy state's listeners see the navigator idle
}

void TfrmBakenNavi::SetTohyoHandler(TohyoHandler handler) { TohyoHandlerSlot() = std::move(handler); }

void TfrmBakenNavi::BuildControls() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Created ahead of the view because both the grid and the stake delegate are given it.
    model_ = new TNaviGridModel(navi_, this);
    grdNavi = new QTableView(this);
    grdNavi->setObjectName(QStringLiteral("grdNavi"));
    grdNavi->setModel(model_);
    grdNavi->setItemDelegateForColumn(TNaviGridModel::ColStake, new TStakeDelegate(model_, grdNavi));
    grdNavi->verticalHeader()->hide();
    grdNavi->verticalHeader()->setDefaultSectionSize(20);
    grdNavi->horizontalHeader()->setHighlightSections(false);
    grdNavi->setSelectionMode(QAbstractItemView::SingleSelection);
    // SelectedClicked is left out on purpose, since TClickToEdit does that job without the wait;
    // adding it would bring the delayed edit back.
    grdNavi->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // The grid owns the filter, so the pointer need not be kept.
    new TClickToEdit(grdNavi);
    for (int c = 0; c <= TNaviGridModel::ColPayout; ++c)
        grdNavi->setColumnWidth(c, kColumnWidths[c]);
    for (int c = TNaviGridModel::ColFirst; c < TNaviGridModel::ColumnCount; ++c)
        grdNavi->setColumnHidden(c, true);
    layout->addWidget(grdNavi, 1);

    // The totals bar: the count under the row numbers, the sum under the stakes.
    auto *totals = new QWidget(this);
    totals->setObjectName(QStringLiteral("pnlGokei"));
    edtGokeiTensu = new TRightEdit(totals);
    edtGokeiTensu->setObjectName(QStringLiteral("edtGokeiTensu"));
    edtGokeiTensu->setReadOnly(true);
    lblGokeiTen = Label(QStringLiteral("lblGokeiTen"), QStringLiteral("点"), totals);
    edtGokeiKingaku = new TRightEdit(totals);
    edtGokeiKingaku->setObjectName(QStringLiteral("edtGokeiKingaku"));
    edtGokeiKingaku->setReadOnly(true);
    lblGokeiYen = Label(QStringLiteral("lblGokeiYen"), QStringLiteral("円"), totals);
    totals->setFixedHeight(24);
    layout->addWidget(totals);
    // The totals bar has no layout of its own, so its fields have to be moved by hand whenever a
    // column changes width.
    connect(grdNavi->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceTotals(); });

    auto *bottom = new QHBoxLayout;
    layout->addLayout(bottom);

    // The distribution group.
    auto *digitKeys = new TKeyFilter(QString(), this);
    grpHaibun = new QGroupBox(QStringLiteral("購入資金自動配分"), this);
    grpHaibun->setObjectName(QStringLiteral("grpHaibun"));
    auto *haibun = new QVBoxLayout(grpHaibun);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(Label(QStringLiteral("lblHaibunHoho"), QStringLiteral("配分方法："), grpHaibun));
    // Both radio buttons share the group box as parent, which makes them exclude each other.
    // Neither is checked here, and that stays so when the stored kind matches neither.
    rdoKinto = new QRadioButton(QStringLiteral("均等買い"), grpHaibun);
    rdoKinto->setObjectName(QStringLiteral("rdoKinto"));
    rdoKintoHaraimodoshi = new QRadioButton(QStringLiteral("均等払い戻し"), grpHaibun);
    rdoKintoHaraimodoshi->setObjectName(QStringLiteral("rdoKintoHaraimodoshi"));
    kinds->addWidget(rdoKinto);
    kinds->addWidget(rdoKintoHaraimodoshi);
    kinds->addStretch(1);
    haibun->addLayout(kinds);
    auto *tanka = new QHBoxLayout;
    lblHaibunTanka = Label(QStringLiteral("lblHaibunTanka"), QStringLiteral("投票単価："), grpHaibun);
    // Caps: no unit or total typed here can overflow anything it is multiplied into.
    edtHaibunTanka = NumberEdit(QStringLiteral("edtHaibunTanka"), 7, digitKeys, grpHaibun);
    lblHaibunTankaYen = Label(QStringLiteral("lblHaibunTankaYen"), QStringLiteral("円"), grpHaibun);
    tanka->addWidget(lblHaibunTanka);
    tanka->addWidget(edtHaibunTanka);
    tanka->addWidget(lblHaibunTankaYen);
    haibun->addLayout(tanka);
    auto *total = new QHBoxLayout;
    lblHaibunTotalKingaku = Label(QStringLiteral("lblHaibunTotalKingaku"), QStringLiteral("トータル金額："), grpHaibun);
    edtHaibunTotalKingaku = NumberEdit(QStringLiteral("edtHaibunTotalKingaku"), 9, digitKeys, grpHaibun);
    lblHaibunTotalKingakuYen = Label(QStringLiteral("lblHaibunTotalKingakuYen"), QStringLiteral("円"), grpHaibun);
    total->addWidget(lblHaibunTotalKingaku);
    total->addWidget(edtHaibunTotalKingaku);
    total->addWidget(lblHaibunTotalKingakuYen);
    haibun->addLayout(total);
    btnHaibun = Button(QStringLiteral("btnHaibun"), QStringLiteral("自動配分"), grpHaibun);
    haibun->addWidget(btnHaibun);
    bottom->addWidget(grpHaibun);

    // The extraction group, with the number condition that is never shown.
    grpChushutsu = new QGroupBox(QStringLiteral("抽出条件"), this);
    grpChushutsu->setObjectName(QStringLiteral("grpChushutsu"));
    auto *chushutsu = new QVBoxLayout(grpChushutsu);
    fraNaviJoken = new TfraChushutsuJoken(grpChushutsu);
    fraNaviJoken->setObjectName(QStringLiteral("fraNaviJoken"));
    // The frame's other conditions still exist: FormCreate fills them and FormClose stores them,
    // so their edits must not be removed.
    fraNaviJoken->ShowOddsRowOnly();
    chushutsu->addWidget(fraNaviJoken);
    auto *number = new QWidget(grpChushutsu);
    number->setObjectName(QStringLiteral("pnlNumber"));
    auto *numberLayout = new QHBoxLayout(number);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    edtNumber1 = NumberEdit(QStringLiteral("edtNumber1"), 5, digitKeys, number);
    lblNumber = Label(QStringLiteral("lblNumber"), QStringLiteral("以上"), number);
    edtNumber2 = NumberEdit(QStringLiteral("edtNumber2"), 5, digitKeys, number);
    chkNumberRange = new QCheckBox(QStringLiteral("範囲指定"), number);
    chkNumberRange->setObjectName(QStringLiteral("chkNumberRange"));
    numberLayout->addWidget(edtNumber1);
    numberLayout->addWidget(lblNumber);
    numberLayout->addWidget(edtNumber2);
    numberLayout->addWidget(chkNumberRange);
    // Hidden but kept, because its contents make the round trip through the settings like the
    // visible ones.
    number->hide();
    chushutsu->addWidget(number);
    btnChushutsu = Button(QStringLiteral("btnChushutsu"), QStringLiteral("買い目抽出"), grpChushutsu);
    chushutsu->addWidget(btnChushutsu);
    bottom->addWidget(grpChushutsu);

    auto *buttons = new QVBoxLayout;
    lblNotice = Label(QStringLiteral("lblNotice"), QStringLiteral("内容をよく確認してから投票を！"), this);
    buttons->addWidget(lblNotice);
    btnTohyo = Button(QStringLiteral("btnTohyo"), QStringLiteral("投　票"), this);
    btnOddsSaishutoku = Button(QStringLiteral("btnOddsSaishutoku"), QStringLiteral("オッズ再取得"), this);
    btnClose = Button(QStringLiteral("btnClose"), QStringLiteral("閉じる"), this);
    buttons->addWidget(btnTohyo);
    buttons->addWidget(btnOddsSaishutoku);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    bottom->addStretch(1);

    // The model raises this after a check mark, a stake, a reload or a bulk change, so the totals
    // bar needs no other trigger for them.
    connect(model_, &TNaviGridModel::totalsChanged, this, &TfrmBakenNavi::ShowGokei);
    // The warning comes after the editor has closed, so it cannot commit a second time.
    connect(
        model_, &TNaviGridModel::stakeRefused, this,
        [this](int, const QString &message) { Dialogs::Warning(this, QStringLiteral("警告"), message); },
        Qt::QueuedConnection);
    connect(btnHaibun, &QPushButton::clicked, this, &TfrmBakenNavi::btnHaibunClick);
    connect(btnChushutsu, &QPushButton::clicked, this, &TfrmBakenNavi::btnChushutsuClick);
    connect(btnOddsSaishutoku, &QPushButton::clicked, this, &TfrmBakenNavi::btnOddsSaishutokuClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenNavi::btnCloseClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNavi::btnTohyoClick);
    // clicked comes from the user only, not from setChecked, which is why FormCreate calls these
    // two handlers itself.
    connect(rdoKinto, &QRadioButton::clicked, this, &TfrmBakenNavi::rdoKintoClick);
    connect(rdoKintoHaraimodoshi, &QRadioButton::clicked, this, &TfrmBakenNavi::rdoKintoHaraimodoshiClick);
    // toggled fires only on a change of state, so FormCreate also sets this label for the case
    // where the stored state equals the present one.
    connect(chkNumberRange, &QCheckBox::toggled, this,
            [this](bool on) { lblNumber->setText(on ? QStringLiteral(" ～") : QStringLiteral("以上")); });
    // The column widths were set before the resize signal was connected, so the bar is placed once
    // by hand.
    PlaceTotals();
}

void TfrmBakenNavi::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    PlaceTotals(); // the font is the MDI area's once the window is in it
}

void TfrmBakenNavi::PlaceTotals() {
    // The bar lies under the grid in the same layout: a column starts at the grid's frame
    // plus the widths of the columns before it.
    auto columnStart = [this](int column) {
        // With the initial widths the stake column starts at 10 + 46 + 60 + 60 + 70 + 60 = 306
        // pixels plus the frame.
        int x = grdNavi->frameWidth();
        for (int c = 0; c < column; ++c)
            x += grdNavi->columnWidth(c);
        return x;
    };
    // As high as a line edit of the window's font needs (22 at the least), the bar with it.
    const int height = std::max(22, edtGokeiTensu->minimumSizeHint().height());
    // The minimum of 22 gives 24, the height the bar is built with; a larger font raises both
    // together.
    edtGokeiTensu->parentWidget()->setFixedHeight(height + 2);
    // The lower limits 46 and 70 keep the figures readable when the user narrows a column; the
    // field then reaches beyond its column.
    edtGokeiTensu->setGeometry(columnStart(TNaviGridModel::ColNo), 0,
                               std::max(grdNavi->columnWidth(TNaviGridModel::ColNo), 46), height);
    // QRect::right() is the last pixel inside the field, so + 1 is the true edge and + 3 the gap.
    lblGokeiTen->setGeometry(edtGokeiTensu->geometry().right() + 1 + 3, 0, 20, height);
    edtGokeiKingaku->setGeometry(columnStart(TNaviGridModel::ColStake), 0,
                                 std::max(grdNavi->columnWidth(TNaviGridModel::ColStake), 70), height);
    lblGokeiYen->setGeometry(edtGokeiKingaku->geometry().right() + 1 + 3, 0, 20, height);
}

void TfrmBakenNavi::Trace(const QString &text) { log_.Trace(QString::fromUtf8(TBakenNavi::Caption), text); }

QWidget *TfrmBakenNavi::Frame() const {
    // Inside an MDI area the sub window carries size, state and stacking, so callers must act on
    // it and not on the form.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    // Standing alone, the form is its own frame; the cast only lets a const method return it.
    return const_cast<TfrmBakenNavi *>(this);
}

// ---- Creation and closing ---------------------------------------------------------------

void TfrmBakenNavi::FormCreate() {
    Trace(QStringLiteral("起動"));
    // Without a configuration the controls keep the state BuildControls gave them, and neither
    // distribution kind is chosen.
    if (!Config)
        return;
    const TNaviSettings s = LoadNaviSettings(*Config);
    fraNaviJoken->edtTekichuRitsu1->setText(s.TekichuRitsu1);
    fraNaviJoken->edtTekichuRitsu2->setText(s.TekichuRitsu2);
    fraNaviJoken->edtKitaichi1->setText(s.Kitaichi1);
    fraNaviJoken->edtKitaichi2->setText(s.Kitaichi2);
    fraNaviJoken->edtOdds1->setText(s.Odds1);
    fraNaviJoken->edtOdds2->setText(s.Odds2);
    fraNaviJoken->chkTekichuRitsuRange->setChecked(s.TekichuRitsuRange);
    fraNaviJoken->chkKitaichiRange->setChecked(s.KitaichiRange);
    fraNaviJoken->chkOddsRange->setChecked(s.OddsRange);
    fraNaviJoken->chkHeikinTekichuRitsuEnabled->setChecked(s.HeikinTekichuRitsuEnabled);
    fraNaviJoken->edtHeikinTekichuRitsuKeisu1->setText(s.HeikinTekichuRitsuKeisu);
    edtNumber1->setText(s.Number1);
    edtNumber2->setText(s.Number2);
    chkNumberRange->setChecked(s.NumberRange);
    lblNumber->setText(s.NumberRange ? QStringLiteral(" ～") : QStringLiteral("以上"));
    // The modes are set explicitly after the check boxes, so the frame matches the stored values
    // even where setChecked changed nothing.
    fraNaviJoken->SetTekichuRitsuRangeMode(s.TekichuRitsuRange);
    fraNaviJoken->SetKitaichiRangeMode(s.KitaichiRange);
    fraNaviJoken->SetOddsRangeMode(s.OddsRange);
    fraNaviJoken->SetHeikinTekichuRitsuEnabled(s.HeikinTekichuRitsuEnabled);

    // Both amounts go in before the kind is applied: the handler called below empties the one that
    // does not belong to the chosen kind. The other way round, a disabled edit would keep a stored
    // text.
    edtHaibunTanka->setText(s.HaibunTanka);
    edtHaibunTotalKingaku->setText(s.HaibunTotalKingaku);
    // Any other stored value leaves both buttons unchecked, and btnHaibunClick then asks for
    // THaibunKind::None.
    if (s.HaibunType == static_cast<int>(THaibunKind::Kinto)) {
        rdoKinto->setChecked(true);
        rdoKintoClick();
    } else if (s.HaibunType == static_cast<int>(THaibunKind::KintoHaraimodoshi)) {
        rdoKintoHaraimodoshi->setChecked(true);
        rdoKintoHaraimodoshiClick();
    }
}

void TfrmBakenNavi::closeEvent(QCloseEvent *event) {
    // A busy routine may still be running on this object, and closing would delete it. The
    // settings are not stored either, since FormClose runs only for a close that goes ahead.
    if (busy_) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmBakenNavi::FormClose() {
    Trace(QStringLiteral("終了"));
    if (!Config)
        return;
    TNaviSettings s;
    s.TekichuRitsu1 = fraNaviJoken->edtTekichuRitsu1->text();
    s.TekichuRitsu2 = fraNaviJoken->edtTekichuRitsu2->text();
    s.Kitaichi1 = fraNaviJoken->edtKitaichi1->text();
    s.Kitaichi2 = fraNaviJoken->edtKitaichi2->text();
    s.Odds1 = fraNaviJoken->edtOdds1->text();
    s.Odds2 = fraNaviJoken->edtOdds2->text();
    s.TekichuRitsuRange = fraNaviJoken->chkTekichuRitsuRange->isChecked();
    s.KitaichiRange = fraNaviJoken->chkKitaichiRange->isChecked();
    s.OddsRange = fraNaviJoken->chkOddsRange->isChecked();
    s.HeikinTekichuRitsuEnabled = fraNaviJoken->chkHeikinTekichuRitsuEnabled->isChecked();
    s.HeikinTekichuRitsuKeisu = fraNaviJoken->edtHeikinTekichuRitsuKeisu1->text();
    s.Number1 = edtNumber1->text();
    s.Number2 = edtNumber2->text();
    s.NumberRange = chkNumberRange->isChecked();
    // With neither button checked, HaibunType below still falls to KintoHaraimodoshi; this flag
    // tells StoreNaviSettings that the value was not a choice.
    const bool kindChecked = rdoKinto->isChecked() || rdoKintoHaraimodoshi->isChecked();
    s.HaibunType = rdoKinto->isChecked() ? static_cast<int>(THaibunKind::Kinto)
                                         : static_cast<int>(THaibunKind::KintoHaraimodoshi);
    s.HaibunTanka = edtHaibunTanka->text();
    s.HaibunTotalKingaku = edtHaibunTotalKingaku->text();
    // Measured on the frame because ShowFor applies the stored size to the frame as well; mixing
    // the two would change the size at each opening.
    QWidget *frame = Frame();
    s.Height = frame->height();
    s.Width = frame->width();
    s.Maximized = frame->isMaximized();
    // The last argument is true only in the normal state, as the height and width of a maximized
    // or minimized window are not the size the user gave it.
    StoreNaviSettings(*Config, s, kindChecked, !frame->isMaximized() && !frame->isMinimized());
    Config->Save();
}

// ---- Showing and filling ----------------------------------------------------------------

TfrmBakenNavi *TfrmBakenNavi::ShowFor(TRace &race, QMdiArea *area) {
    TfrmBakenNavi *form = instance;
    // A busy navigator keeps its present race: swapping the rows under a running routine would
    // pull them away from it. The caller gets the window, but not filled with the race it passed.
    if (form && form->busy_) {
        form->Frame()->raise();
        return form;
    }
    const bool created = form == nullptr;
    if (created) {
        if (!ErrorLog)
            return nullptr;
        form = new TfrmBakenNavi(*ErrorLog);
        if (area) {
            QMdiSubWindow *sub = area->addSubWindow(form);
            // The part that closes must be the one deleted on close: the sub window here, which
            // takes the form with it, or the form itself when there is no area. The destructor
            // then frees the instance entry, and the next call creates a new window.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->move(0, 0);
        } else {
            form->setAttribute(Qt::WA_DeleteOnClose);
        }
        QWidget *frame = form->Frame();
        if (Config) {
            const int h = Config->FormBakenNaviHeight;
            const int w = Config->FormBakenNaviWidth;
            // A stored 0 means no value for that side, which keeps its present size: width 0 and
            // height 600 change the height alone.
            if (h != 0 || w != 0)
                frame->resize(w != 0 ? w : frame->width(), h != 0 ? h : frame->height());
        }
    }
    // Done for a new and a reused window alike, and before showing, so the grid does not appear
    // with rows of an earlier race.
    form->ExecNavi(race);
    QWidget *frame = form->Frame();
    // Applied at creation only; a window already open keeps the state the user gave it.
    if (created && Config && Config->ChildFormMaximize)
        frame->showMaximized();
    else
        frame->show();
    frame->raise();
    frame->activateWindow();
    return form;
}

TfrmBakenNavi *TfrmBakenNavi::ShowForMain() {
    if (!frmMain || !frmMain->Race())
        return nullptr;
    return ShowFor(*frmMain->Race(), frmMain->mdiMain);
}

void TfrmBakenNavi::ExecNavi(TRace &race) {
    // Only the address is kept, and a later odds fetch goes through it, so the race must outlive
    // the window or be replaced by another ExecNavi.
    race_ = &race;
    // The rows are rebuilt inside the model's reset, as the view would otherwise hold indexes into
    // rows that are gone.
    model_->Reload([&] { navi_.ExecNavi(race); });
    ShowGokei();
}

void TfrmBakenNavi::CalcGokei() {
    navi_.CalcGokei();
    ShowGokei();
}

void TfrmBakenNavi::SelectStake(int row) {
    const QModelIndex index = model_->index(row, TNaviGridModel::ColStake);
    // The model gives an invalid index for a row outside the grid, so a bad row number does
    // nothing.
    if (!index.isValid())
        return;
    grdNavi->setFocus();
    grdNavi->setCurrentIndex(index);
    grdNavi->scrollTo(index);
}

void TfrmBakenNavi::ShowGokei() {
    const TNaviTotals &t = navi_.Totals();
    edtGokeiTensu->setText(QString::number(t.Count));
    edtGokeiKingaku->setText(FormatThousands(t.Stake));
}

void TfrmBakenNavi::ShowNotice(const TNaviNotice &notice) {
    // The message comes before the focus is set, so the cursor ends up in the field the message
    // was about.
    if (notice.Kind == TNaviNotice::TKind::Information)
        Dialogs::Information(this, QStringLiteral("情報"), notice.Text);
    else if (notice.Kind == TNaviNotice::TKind::Warning)
        Dialogs::Warning(this, QStringLiteral("警告"), notice.Text);
    switch (notice.Focus) {
    case TNaviFocus::Grid:
        grdNavi->setFocus();
        break;
    case TNaviFocus::HaibunTanka:
        edtHaibunTanka->setFocus();
        break;
    case TNaviFocus::HaibunTotalKingaku:
        edtHaibunTotalKingaku->setFocus();
        break;
    case TNaviFocus::Odds1:
        fraNaviJoken->edtOdds1->setFocus();
        break;
    case TNaviFocus::None:
        break;
    }
}

// ---- Handlers ---------------------------------------------------------------------------

void TfrmBakenNavi::btnTohyoClick() {
    // Until a handler has been set the button does nothing.
    if (TohyoHandlerSlot())
        TohyoHandlerSlot()(*this);
}

void TfrmBakenNavi::btnHaibunClick() {
    if (busy_)
        return;
    Trace(QStringLiteral("自動配分"));
    TBakenNavi::THaibunRequest request;
    // The kind is read from the buttons at each click, so a distribution that is started again
    // after an odds fetch uses what is entered at that moment.
    request.Kind = rdoKinto->isChecked()               ? THaibunKind::Kinto
                   : rdoKintoHaraimodoshi->isChecked() ? THaibunKind::KintoHaraimodoshi
                                                       : THaibunKind::None;
    request.Tanka = edtHaibunTanka->text();
    request.TotalKingaku = edtHaibunTotalKingaku->text();
    request.Kubun = Config ? Config->NaviHaibunTekichuRitsuKubun : 2;
    const TNaviNotice notice = navi_.Haibun(request);
    // Announced whatever the result, and ahead of the notice, so the grid behind the message
    // already shows the present stakes.
    model_->ValuesChanged();
    ShowNotice(notice);
}

void TfrmBakenNavi::btnChushutsuClick() {
    if (busy_)
        return;
    Trace(QStringLiteral("「買い目抽出」ボタン"));
    // An odds range that fails its check ends here, before Extract, so the rows stay as they were.
    if (fraNaviJoken->CheckOddsJoken() != 0)
        return;
    const TNaviNotice notice = navi_.Extract(fraNaviJoken->OddsJoken());
    model_->ValuesChanged();
    ShowNotice(notice);
}

void TfrmBakenNavi::btnOddsSaishutokuClick() {
    if (busy_)
        return;
    Trace(QStringLiteral("「オッズ再取得」ボタン"));
    if (!race_)
        return;
    // A service set from outside goes first. The one using the import windows is made at the first
    // fetch that needs it and kept for later ones.
    if (!oddsService_ && !linkOdds_)
        linkOdds_ = std::make_unique<TLinkOddsService>();
    TNaviOddsService &service = oddsService_ ? *oddsService_ : *linkOdds_;

    // The whole window is disabled while the data component works, so no second fetch,
    // vote or distribution can start.
    struct TEnableAgain {
        QWidget *w;
        // A destructor does this so that the window is enabled again on each way out, an exception
        // included.
        ~TEnableAgain() { w->setEnabled(true); }
    } enableAgain{this};
    setEnabled(false);
    bool applied = false;
    TNaviNotice notice;
    {
        // The inner block ends the busy cursor before the notice is shown.
        Dialogs::BusyCursor cursor;
        notice = navi_.RefetchOdds(*race_, service, &applied);
        // applied starts as false and is set by RefetchOdds, so a fetch that brought no new odds
        // does not refresh the grid.
        if (applied)
            model_->ValuesChanged();
    }
    ShowNotice(notice);
    // Stakes distributed by the old odds no longer fit the new ones, so the distribution is run
    // again, but only if one was in force and the odds did change.
    if (applied && navi_.HaibunDone())
        btnHaibunClick();
}

void TfrmBakenNavi::btnCloseClick() {
    Trace(QStringLiteral("「閉じる」ボタン"));
    // Closing the frame still goes through closeEvent, so the busy check and the storing of
    // settings apply to this button too.
    Frame()->close();
}

void TfrmBakenNavi::rdoKintoClick() {
    for (QWidget *w : std::initializer_list<QWidget *>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(true);
    // The two kinds use one amount each. Emptying the unused edit before it is disabled keeps an
    // old figure from staying visible and from being stored at closing.
    edtHaibunTotalKingaku->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{lblHaibunTotalKingaku, edtHaibunTotalKingaku, lblHaibunTotalKingakuYen})
        w->setEnabled(false);
}

void TfrmBakenNavi::rdoKintoHaraimodoshiClick() {
    for (QWidget *w : std::initializer_list<QWidget *>{lblHaibunTotalKingaku, edtHaibunTotalKingaku, lblHaibunTotalKingakuYen})
        w->setEnabled(true);
    // The mirror of rdoKintoClick: the unit stake is given up and the total takes its place.
    // Switching back and forth therefore loses both figures.
    edtHaibunTanka->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(false);
}
