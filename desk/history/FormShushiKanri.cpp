/*
 * Shows the betting history of a day or a period in three grids: races, the bets of the chosen
 * race, and grand totals. Opening the window and pressing the search button both fold waiting vote
 * logs into the day files first. A search then builds a new TShushiKanri, which reads, judges and
 * totals, and the grids are filled from the text rows it returns. Race row n stands for entry n-1
 * of search_->Races(), which is how a click finds its bets. Size, column widths and splitter
 * position are taken from TConfig on creation and written back to it on close.
 */
#include "desk/history/FormShushiKanri.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitGeneral.h"
#include "data/UnitMoney.h"
#include "desk/history/ClassShushiKanri.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "platform/Clock.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/VoteLogNames.h"
#include "platform/ui/RightEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kCaption = QStringLiteral("投票履歴");
const QString kNoData = QStringLiteral("該当する投票履歴データがありません");

// Limits the length only; whether the text is a number and a real date is left to
// CheckKensakuJoken at the search. The parent owns the returned edit.
QLineEdit *DateEdit(QWidget *parent, const char *name, int maxLength, int width) {
    auto *e = new TRightEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    return e;
}

QLabel *Label(QWidget *parent, const QString &text, const char *name = nullptr) {
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Leaves the grid with its header row alone and one fixed column; a grid that needs otherwise
// (grdGokei) changes that afterwards.
void SetupGrid(TAdvGrid *grid, const QStringList &headers, const QList<int> &widths) {
    grid->SetColCount(static_cast<int>(headers.size()));
    grid->SetRowCount(1);
    grid->SetFixedCols(1);
    for (int c = 0; c < headers.size(); ++c) {
        grid->SetCell(c, 0, headers.at(c));
        // The width list may be shorter than the headers: columns beyond it keep the grid's own
        // width.
        if (c < widths.size())
            grid->SetColWidth(c, widths.at(c));
    }
    grid->SetHeaderAlignment(Qt::AlignCenter);
    // A text wider than its column (a long formation, a header in a large font) ends in
    // "…" and is read whole in its cell's tool tip.
    grid->SetMarkCutText(true);
}

// The row must already exist, so callers set the row count first. firstCol is 1 for the race and
// detail grids, whose column 0 is a blank fixed one, and 0 for the totals.
void PutRow(TAdvGrid *grid, int row, int firstCol, const QStringList &cells) {
    for (int i = 0; i < cells.size(); ++i)
        grid->SetCell(firstCol + i, row, cells.at(i));
}

// The amount columns of each grid, and the one that shows a balance (with its sign).
const QList<int> kRaceAmounts = {6, 8, 9, 10};
// Column 6 (number of combinations) and column 9 (hit mark) lie among these but hold no money, so
// they are not widened with them.
const QList<int> kDetailAmounts = {7, 8, 10, 11, 12};
// The totals grid has no blank column in front: 0 is the race count, 1 to 5 are amounts, 6 and 7
// are rates.
const QList<int> kGokeiAmounts = {1, 2, 3, 4, 5};
constexpr int kRaceBalance = 10;
constexpr int kDetailBalance = 12;
constexpr int kGokeiBalance = 5;

// Widens the amount columns so that the widest stake one combination may carry (99,999
// units of 100 yen, a local bet's limit, above a central bet's 65,535) is drawn whole in
// them with the grid's font as it is here (a balance with its sign): a stored or designed
// width too narrow for it is widened.
void FitWidestStake(TAdvGrid *grid, const QList<int> &cols, int balanceCol) {
    // 99,999 units x 100 yen = 9,999,900, the figure every amount column has to hold; the balance
    // column is measured with a minus sign in front of it.
    const QString widest = FormatThousands(CheckedMul(TohyoRireki::kMaxUnits, 100));
    // Measured in a data cell of the grid itself, so its margins and grid line count.
    const int rows = grid->RowCount();
    // The probe row is added after the last one, at index rows, so no cell in use is overwritten;
    // the row count is put back at the end, which drops it again.
    grid->SetRowCount(rows + 1);
    for (int col : cols) {
        grid->SetCell(col, rows, col == balanceCol ? QStringLiteral("-") + widest : widest);
        const int need = grid->TextSize(col, rows).width();
        if (grid->ColWidth(col) < need)
            grid->SetColWidth(col, need);
    }
    grid->SetRowCount(rows);
}

// The totals row stays whole at every size of the window: the grid is never narrower than
// its columns, so no scroll bar comes over the row.
void KeepColumnsWhole(TAdvGrid *grid) {
    // The frame is counted on both sides. With the designed widths of the totals grid this gives
    // 52+86+68+86+86+86+76+48 = 588 plus the frame. The result is a snapshot, so the function has
    // to be called again after a column is widened.
    int width = 2 * grid->frameWidth();
    for (int col = 0; col < grid->ColCount(); ++col)
        width += grid->ColWidth(col);
    grid->setMinimumWidth(width);
}

// Widens an amount column whose figures of this search do not fit: no figure is ever cut.
void FitShownAmounts(TAdvGrid *grid, const QList<int> &cols) {
    // Row 0 is skipped, as only figures count here. Columns grow but never shrink: one widened for
    // a large figure stays wide for the searches after it.
    for (int col : cols) {
        int need = grid->ColWidth(col);
        for (int row = 1; row < grid->RowCount(); ++row)
            need = qMax(need, grid->TextSize(col, row).width());
        if (need > grid->ColWidth(col))
            grid->SetColWidth(col, need);
    }
}

} // namespace

// Builds the widgets and connects them, then lets FormCreate fill in columns, dates and sizes.
TfrmShushiKanri::TfrmShushiKanri(TConfig &config, TErrorLog &errorLog, QWidget *parent)
    : QWidget(parent), config_(config), errorLog_(errorLog) {
    setObjectName(QStringLiteral("frmShushiKanri"));
    setWindowTitle(kCaption);
    // The window deletes itself when closed, so it must live on the heap, and whatever is to be
    // kept has to be stored in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(971, 579);

    auto *top = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    search->addWidget(Label(this, QStringLiteral("レース日付：")));
    edtYY1 = DateEdit(this, "edtYY1", 4, 44);
    edtMM1 = DateEdit(this, "edtMM1", 2, 28);
    edtDD1 = DateEdit(this, "edtDD1", 2, 28);
    search->addWidget(edtYY1);
    search->addWidget(Label(this, QStringLiteral("年")));
    search->addWidget(edtMM1);
    search->addWidget(Label(this, QStringLiteral("月")));
    search->addWidget(edtDD1);
    search->addWidget(Label(this, QStringLiteral("日")));
    chkKaisaiYMDRange = new QCheckBox(QStringLiteral("範囲指定"), this);
    chkKaisaiYMDRange->setObjectName(QStringLiteral("chkKaisaiYMDRange"));
    search->addWidget(chkKaisaiYMDRange);
    lblKara = Label(this, QStringLiteral("～"), "lblKara");
    edtYY2 = DateEdit(this, "edtYY2", 4, 44);
    lblYY2 = Label(this, QStringLiteral("年"), "lblYY2");
    edtMM2 = DateEdit(this, "edtMM2", 2, 28);
    lblMM2 = Label(this, QStringLiteral("月"), "lblMM2");
    edtDD2 = DateEdit(this, "edtDD2", 2, 28);
    lblDD2 = Label(this, QStringLiteral("日"), "lblDD2");
    // The casts give the list a single element type, which a braced list of labels and edits would
    // not have.
    for (QWidget *w : {static_cast<QWidget *>(lblKara), static_cast<QWidget *>(edtYY2), static_cast<QWidget *>(lblYY2),
                       static_cast<QWidget *>(edtMM2), static_cast<QWidget *>(lblMM2), static_cast<QWidget *>(edtDD2),
                       static_cast<QWidget *>(lblDD2)})
        search->addWidget(w);
    btnKensaku = new QPushButton(QStringLiteral("検索"), this);
    btnKensaku->setObjectName(QStringLiteral("btnKensaku"));
    search->addWidget(btnKensaku);
    search->addStretch();
    top->addLayout(search);
    // A fold that stopped or lines left out of the totals: said here, not in a box at
    // every search.
    lblKeikoku = new QLabel(this);
    lblKeikoku->setObjectName(QStringLiteral("lblKeikoku"));
    lblKeikoku->setWordWrap(true);
    lblKeikoku->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblKeikoku->setVisible(false);
    top->addWidget(lblKeikoku);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    pnlRace = new QWidget(splitter_);
    pnlRace->setObjectName(QStringLiteral("pnlRace"));
    auto *raceLayout = new QVBoxLayout(pnlRace);
    raceLayout->setContentsMargins(0, 0, 0, 0);
    raceLayout->addWidget(Label(pnlRace, QStringLiteral("レース毎：")));
    grdRace = new TAdvGrid(pnlRace);
    grdRace->setObjectName(QStringLiteral("grdRace"));
    raceLayout->addWidget(grdRace);
    auto *pnlDetail = new QWidget(splitter_);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detailLayout = new QVBoxLayout(pnlDetail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(Label(pnlDetail, QStringLiteral("詳細：")));
    grdDetail = new TAdvGrid(pnlDetail);
    grdDetail->setObjectName(QStringLiteral("grdDetail"));
    detailLayout->addWidget(grdDetail);
    // The race panel must stay at index 0: showEvent and FormClose set and read its height as the
    // first of the splitter's sizes.
    splitter_->addWidget(pnlRace);
    splitter_->addWidget(pnlDetail);
    // Both grids follow the window's height.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // Neither panel can be dragged down to nothing, so a grid cannot vanish, nor its height be
    // stored as if it had.
    splitter_->setChildrenCollapsible(false);
    top->addWidget(splitter_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label(this, QStringLiteral("総合計：")));
    grdGokei = new TAdvGrid(this);
    grdGokei->setObjectName(QStringLiteral("grdGokei"));
    grdGokei->setFixedHeight(56);
    bottom->addWidget(grdGokei, 1);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    top->addLayout(bottom);

    connect(btnKensaku, &QPushButton::clicked, this, &TfrmShushiKanri::btnKensakuClick);
    // Closes the MDI frame with the window, so that no empty frame stays behind.
    connect(btnClose, &QPushButton::clicked, this, [this] { Frame()->close(); });
    connect(chkKaisaiYMDRange, &QCheckBox::toggled, this, &TfrmShushiKanri::chkKaisaiYMDRangeClick);
    connect(grdRace, &TAdvGrid::cellClicked, this, &TfrmShushiKanri::grdRaceClickCell);
    connect(grdDetail, &TAdvGrid::clickSorted, this, &TfrmShushiKanri::grdDetailClickSort);

    // Comes last because FormCreate uses the widgets made above, the warning label included, and
    // already runs a fold.
    FormCreate();
}

TfrmShushiKanri::~TfrmShushiKanri() = default;

// Order matters here: columns are set up before they are widened, the range fields are hidden
// before the window is sized, and the fold comes at the end, when its notice can be shown.
void TfrmShushiKanri::FormCreate() {
    SetupGrid(grdRace,
              {QString(), QStringLiteral("日付"), QStringLiteral("場名"), QStringLiteral("R"), QStringLiteral("投票数"),
               QStringLiteral("合計点数"), QStringLiteral("合計購入金額"), QStringLiteral("的中"),
               QStringLiteral("合計払戻金額"), QStringLiteral("合計返還金額"), QStringLiteral("合計投票収支")},
              {12, 70, 56, 40, 70, 84, 116, 56, 116, 116, 116});
    // A click selects the whole race, matching grdRaceClickCell, which looks at the row and
    // ignores the column.
    grdRace->SetRowSelect(true);
    for (int c : {2, 3, 7})
        grdRace->SetColAlignment(c, Qt::AlignCenter);
    for (int c : {4, 5, 6, 8, 9, 10})
        grdRace->SetColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Runs after the designed widths are set, since it only widens what is too narrow.
    FitWidestStake(grdRace, kRaceAmounts, kRaceBalance);

    const TConfig &c = config_;
    // Eighteen columns: 0 is blank, 1 (the number) and 13 to 17 have width 0 but still carry cell
    // values, and 2 to 12 take their widths from the configuration. FormClose saves those same
    // eleven in the same order, so a column added or moved here must be changed there too.
    SetupGrid(grdDetail,
              {QString(), QStringLiteral("番号"), QStringLiteral("時刻"), QStringLiteral("場名"), QStringLiteral("R"),
               QStringLiteral("買い目"), QStringLiteral("点数"), QStringLiteral("単価"), QStringLiteral("購入金額"),
               QStringLiteral("的中"), QStringLiteral("払戻金額"), QStringLiteral("返還金額"), QStringLiteral("投票収支"),
               QString(), QString(), QString(), QString(), QString()},
              {12, 0, c.ColShushiKanriDetailTime, c.ColShushiKanriDetailJomei, c.ColShushiKanriDetailRaceNo,
               c.ColShushiKanriDetailKaime, c.ColShushiKanriDetailTensu, c.ColShushiKanriDetailTanka,
               c.ColShushiKanriDetailKonyuKingaku, c.ColShushiKanriDetailTekichu,
               c.ColShushiKanriDetailHaraimodoshiKingaku, c.ColShushiKanriDetailHenkanKingaku,
               c.ColShushiKanriDetailBetShushi, 0, 0, 0, 0, 0});
    // Sorting by the grid itself; column 5 is then put in its own order by grdDetailClickSort.
    grdDetail->SetClickSort(true);
    grdDetail->SetDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int col : {1, 2, 3, 4, 9})
        grdDetail->SetColAlignment(col, Qt::AlignCenter);
    grdDetail->SetColAlignment(5, Qt::AlignLeft | Qt::AlignVCenter);
    FitWidestStake(grdDetail, kDetailAmounts, kDetailBalance);

    SetupGrid(grdGokei,
              {QStringLiteral("レース数"), QStringLiteral("購入金額"), QStringLiteral("返還金額"),
               QStringLiteral("正味購入金額"), QStringLiteral("払戻金額"), QStringLiteral("収支"),
               QStringLiteral("レース的中率"), QStringLiteral("回収率")},
              {52, 86, 68, 86, 86, 86, 76, 48});
    // Undoes the fixed column of SetupGrid: column 0 holds the race count here.
    grdGokei->SetFixedCols(0);
    // Row 1 exists from now on: ClearGrids blanks it and ShowRaceGrid fills it without touching
    // the row count.
    grdGokei->SetRowCount(2);
    grdGokei->SetDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FitWidestStake(grdGokei, kGokeiAmounts, kGokeiBalance);
    KeepColumnsWhole(grdGokei);

    // The race panel gets its height once the window has its size (see showEvent).
    raceHeight_ = c.ShushiKanriRaceHeight > 0 ? c.ShushiKanriRaceHeight : 168;

    const QDate today = Clock::Now().date();
    edtYY1->setText(QString::number(today.year()));
    edtMM1->setText(QString::number(today.month()));
    edtDD1->setText(QString::number(today.day()));
    // The toggled signal is not sent for the initial state, so the call is made by hand to hide
    // the second date.
    chkKaisaiYMDRangeClick();

    // A size of 0 means none was stored, and openingSize_ keeps the value it already has.
    if (c.FormShushiKanriHeight > 0 && c.FormShushiKanriWidth > 0)
        openingSize_ = QSize(c.FormShushiKanriWidth, c.FormShushiKanriHeight);
    // A size stored on a larger screen is limited to this one.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        openingSize_ = openingSize_.boundedTo(screen->availableSize());
    resize(openingSize_);
    // Gives resizeEvent a starting value to keep if the window opens maximised and never has a
    // normal size.
    normalHeight_ = openingSize_.height();
    startMaximized_ = c.ChildFormMaximize;

    // Folding at opening lets the notice tell of a stopped fold or kept-aside lines before the
    // first search.
    FoldVoteLogs();
}

// Folds the waiting logs, then asks what is kept aside and which day file is unfinished; both
// questions must come after the fold, which changes their answers. The return code is not needed,
// as the reason of a stop arrives in foldFailure_. Returns the full path of the unfinished day
// file for the search, empty when there is none, while the notice gets its bare name.
QString TfrmShushiKanri::FoldVoteLogs() {
    const QString tohyoLogDir = VoteLogNames::Folder(config_.AppDir);
    TorikomiTohyoLog(tohyoLogDir, errorLog_, &foldFailure_, &lastFold_, &foldLockNotHad_);
    kept_ = TTorikomiTohyoLog::Kept(tohyoLogDir);
    const QString unfinished = TTorikomiTohyoLog::UnfinishedDayFile(tohyoLogDir);
    unfinishedDayFile_ = unfinished.isEmpty() ? QString() : QFileInfo(unfinished).fileName();
    // No line has been left out yet at this point; btnKensakuClick calls ShowNotice again with the
    // real number once the period is read.
    ShowNotice(0);
    return unfinished;
}

// Joins the fold's notice and the kept-aside notice, one per line, and hides the label when both
// are empty so that it takes no room. search_ is null until the first search, and the list of
// unreadable day files is then empty.
void TfrmShushiKanri::ShowNotice(qsizetype leftOut) {
    QStringList parts;
    for (const QString &part :
         {ShushiKanri::NoticeText(foldFailure_, unfinishedDayFile_, leftOut, foldLockNotHad_),
          ShushiKanri::AsideNoticeText(kept_, lastFold_, VoteLogNames::Folder(config_.AppDir),
                                       search_ ? search_->UnreadableFiles() : QList<TUnreadableDayFile>())}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString text = parts.join(QLatin1Char('\n'));
    lblKeikoku->setText(text);
    lblKeikoku->setVisible(!text.isEmpty());
}

// The widget whose maximised or minimised state counts: the MDI frame when there is one, as this
// widget inside it does not carry that state, else the window itself.
QWidget *TfrmShushiKanri::Frame() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

// Height the two panels would share at the window's normal size: everything outside the splitter
// is taken as equally high at both sizes. With a normal height of 579, a height now of 1000, a
// splitter of 880 and a handle of 5 it is 579 - 120 - 5 = 454. It can be zero or less in a very
// low window, so callers test for that.
int TfrmShushiKanri::NormalSplitterHeight() const {
    return normalHeight_ - (height() - splitter_->height()) - splitter_->handleWidth();
}

// Remembers the height only while the frame is in its normal state; otherwise a maximised height
// would be taken for the normal one and the splitter's share would be computed wrongly.
void TfrmShushiKanri::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QWidget *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    const QWidget *frame = sub ? sub : this;
    if (!frame->isMaximized() && !frame->isMinimized() && !frame->isFullScreen())
        normalHeight_ = height();
}

// Smallest height at which a panel shows its label, the grid's header and three rows, with room
// for a horizontal scroll bar. The label must be the first item of the panel's layout; the
// layout's margins are 0 and so not counted.
int TfrmShushiKanri::PanelFloor(QWidget *panel, TAdvGrid *grid) const {
    const int label = panel->layout()->itemAt(0)->sizeHint().height() + panel->layout()->spacing();
    return label + grid->horizontalHeader()->height() + 3 * grid->verticalHeader()->defaultSectionSize() +
           2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
}

// Places the splitter at the first show, when the layout has given it a real height. Later shows
// leave it alone, or they would undo what the user dragged.
void TfrmShushiKanri::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (splitterPlaced_)
        return;
    splitterPlaced_ = true;
    const int total = splitter_->height() - splitter_->handleWidth();
    // The stored height is the race panel's at the window's normal size: a larger window
    // (maximised) gives it the same share. Then, where there is room, each grid shows at
    // least three rows: a height stored in a small window never keeps a larger one small.
    int race = raceHeight_;
    const int normal = NormalSplitterHeight();
    // Example: a stored 168 with a normal height of 400 and 800 now available becomes 168 * 800 /
    // 400 = 336. The 64-bit product cannot overflow.
    if (normal > 0 && total > normal)
        race = static_cast<int>(qint64(race) * total / normal);
    const int raceFloor = PanelFloor(pnlRace, grdRace);
    const int detailFloor = PanelFloor(grdDetail->parentWidget(), grdDetail);
    // With a total of 500 and floors of 150 each, 168 stays, 400 is lowered to 350 and 100 is
    // raised to 150. With a total of 250 both floors do not fit, and each panel gets half; qBound
    // would otherwise be given a minimum above its maximum.
    race = total >= raceFloor + detailFloor ? qBound(raceFloor, race, total - detailFloor) : total / 2;
    splitter_->setSizes({race, qMax(1, total - race)});
}

void TfrmShushiKanri::closeEvent(QCloseEvent *event) {
    FormClose();
    QWidget::closeEvent(event);
}

// Writes the layout into config_. The size is this widget's own, not the frame's, because
// FormCreate gives it back to the widget; a maximised or minimised window leaves the stored size
// as it was.
void TfrmShushiKanri::FormClose() {
    QWidget *frame = Frame();
    const bool maximized = frame->isMaximized();
    if (!maximized && !frame->isMinimized()) {
        config_.FormShushiKanriHeight = height();
        config_.FormShushiKanriWidth = width();
    }
    config_.ChildFormMaximize = maximized;
    quint16 *widths[] = {&config_.ColShushiKanriDetailTime,       &config_.ColShushiKanriDetailJomei,
                         &config_.ColShushiKanriDetailRaceNo,     &config_.ColShushiKanriDetailKaime,
                         &config_.ColShushiKanriDetailTensu,      &config_.ColShushiKanriDetailTanka,
                         &config_.ColShushiKanriDetailKonyuKingaku, &config_.ColShushiKanriDetailTekichu,
                         &config_.ColShushiKanriDetailHaraimodoshiKingaku,
                         &config_.ColShushiKanriDetailHenkanKingaku, &config_.ColShushiKanriDetailBetShushi};
    // Entry i belongs to grid column i + 2, as laid out in FormCreate. The limit keeps a width
    // from wrapping in 16 bits, where 70000 would be stored as 4464.
    for (int i = 0; i < 11; ++i)
        *widths[i] = static_cast<quint16>(std::clamp(grdDetail->ColWidth(i + 2), 0, 65535));
    // Kept as the race panel's height at the window's normal size.
    int raceHeight = raceHeight_;
    // A window that was never shown has no meaningful splitter sizes, so the height it was created
    // with is kept. Otherwise the scaling of showEvent is reversed: 336 of 800 with a normal
    // height of 400 is stored as 168.
    if (splitterPlaced_) {
        raceHeight = splitter_->sizes().value(0);
        const int total = splitter_->height() - splitter_->handleWidth();
        const int normal = NormalSplitterHeight();
        if (normal > 0 && total > normal)
            raceHeight = static_cast<int>(qint64(raceHeight) * normal / total);
    }
    // At least 1, because FormCreate reads 0 as "nothing stored" and would use 168.
    config_.ShushiKanriRaceHeight = static_cast<quint16>(std::clamp(raceHeight, 1, 65535));
    errorLog_.Trace(kCaption, QStringLiteral("終了"));
}

void TfrmShushiKanri::chkKaisaiYMDRangeClick() {
    const bool on = chkKaisaiYMDRange->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblKara), static_cast<QWidget *>(edtYY2), static_cast<QWidget *>(lblYY2),
                       static_cast<QWidget *>(edtMM2), static_cast<QWidget *>(lblMM2), static_cast<QWidget *>(edtDD2),
                       static_cast<QWidget *>(lblDD2)})
        w->setVisible(on);
}

// The race and detail grids shrink to their header; the totals grid keeps its two rows and has the
// second blanked.
void TfrmShushiKanri::ClearGrids() {
    grdRace->SetRowCount(1);
    grdDetail->SetRowCount(1);
    grdGokei->ClearRow(1);
}

// Folds, clears, checks the dates, reads and judges the period, totals it and fills the grids. The
// grids are emptied before the first possible return, so a search that ends early never leaves the
// figures of the one before.
void TfrmShushiKanri::btnKensakuClick() {
    errorLog_.Trace(kCaption, QStringLiteral("「検索」ボタン"));
    // A day file whose fold did not finish may end in a part of a line: left as it is.
    const QString unfinished = FoldVoteLogs();
    ClearGrids();
    search_ = std::make_unique<TShushiKanri>(VoteLogNames::Folder(config_.AppDir), errorLog_);
    search_->SetUnfinishedDayFile(unfinished);
    // The record of reported lines belongs to the window, so it outlives search_, which is
    // replaced at each search.
    search_->SetReportedLines(&reportedLines_);

    btnKensaku->setEnabled(false);
    // Enables the button again on whichever return is taken, and also when an exception passes
    // through.
    struct Restore {
        QPushButton *button;
        ~Restore() { button->setEnabled(true); }
    } restore{btnKensaku};
    Dialogs::BusyCursor busy;

    const bool range = chkKaisaiYMDRange->isChecked();
    const ShushiKanri::TKensakuJoken joken = ShushiKanri::CheckKensakuJoken(
        {edtYY1->text(), edtMM1->text(), edtDD1->text()}, range, {edtYY2->text(), edtMM2->text(), edtDD2->text()});
    if (joken.Code != 0) {
        Dialogs::Warning(this, QStringLiteral("警告"), joken.Message);
        QLineEdit *const fields[] = {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2};
        // Focus serves as an index, so this array must keep the order of its values: first date,
        // then second, each as year, month, day.
        fields[static_cast<int>(joken.Focus)]->setFocus();
        return;
    }

    // A new judging run: each payout file is read once for this search.
    TTekichuHantei hantei(errorLog_, config_.DbDir);
    search_->ReadPeriod(joken.From, joken.To, hantei);
    ShowNotice(search_->LeftOut().size());
    if (search_->Work().isEmpty()) {
        Dialogs::Information(this, QStringLiteral("情報"), kNoData);
        return;
    }
    // Totalling runs only if TorikomiWork returned 0; when either step fails the grids stay empty.
    // Races can still be empty after both succeed, hence the second test for no data below.
    if (search_->TorikomiWork() != 0 || !search_->Shukei())
        return;
    if (search_->Races().isEmpty()) {
        Dialogs::Information(this, QStringLiteral("情報"), kNoData);
        return;
    }
    ShowGrids([this] { ShowRaceGrid(); });
}

// Runs a filling step for a search or a click on a race. A step that throws half-way may have
// filled some grids already, so all three are cleared rather than left disagreeing.
void TfrmShushiKanri::ShowGrids(const std::function<void()> &show) {
    // The grids' texts are computed from the totals (checked money arithmetic): a figure
    // out of range empties the grids with an error entry, never leaves the window.
    try {
        show();
    } catch (const std::exception &e) {
        ClearGrids();
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 集計"), QString::fromStdString(e.what()), QString());
    }
}

void TfrmShushiKanri::ShowRaceGrid() {
    // The texts are computed before BeginUpdate, so an exception from them cannot leave the grid
    // stuck between BeginUpdate and EndUpdate.
    const QList<QStringList> rows = search_->RaceRows();
    grdRace->BeginUpdate();
    grdRace->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdRace, r + 1, 1, rows.at(r));
    grdRace->EndUpdate();
    FitShownAmounts(grdRace, kRaceAmounts);
    if (!rows.isEmpty()) {
        // The first race's bets are shown at once, without waiting for a click; the test for rows
        // keeps index 0 valid.
        ShowDetailGrid(0);
        PutRow(grdGokei, 1, 0, search_->GokeiRow());
        FitShownAmounts(grdGokei, kGokeiAmounts);
        // The columns may just have grown, so the minimum width is worked out anew.
        KeepColumnsWhole(grdGokei);
    }
}

// raceIndex counts from 0 and must be a valid index of Races(). The bets are found by date, course
// and race number, not by position.
void TfrmShushiKanri::ShowDetailGrid(int raceIndex) {
    const TRaceBetInfo &race = search_->Races().at(raceIndex);
    const QList<QStringList> rows = search_->DetailRows(race.RaceDate, race.CourseCode, race.RaceNo);
    grdDetail->BeginUpdate();
    grdDetail->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdDetail, r + 1, 1, rows.at(r));
    grdDetail->EndUpdate();
    FitShownAmounts(grdDetail, kDetailAmounts);
}

// Row 0 is the header, and search_ is null before the first search. A click on row 3 shows
// Races().at(2), which holds as long as the race grid stays in the order of RaceRows.
void TfrmShushiKanri::grdRaceClickCell(int, int row) {
    if (!search_ || row < 1 || row > search_->Races().size())
        return;
    ShowGrids([this, row] { ShowDetailGrid(row - 1); });
}

// Replaces the grid's order for column 5, the bet's formation, with that of SortByKaime; other
// columns are left as the grid sorted them.
void TfrmShushiKanri::grdDetailClickSort(int col) {
    if (col != 5)
        return;
    QList<QStringList> rows;
    for (int r = 1; r < grdDetail->RowCount(); ++r) {
        QStringList cells;
        // Takes the zero-width columns 13 to 17 along too, so that their values move with the row
        // they belong to.
        for (int c = 1; c < grdDetail->ColCount(); ++c)
            cells.append(grdDetail->Cell(c, r));
        rows.append(cells);
    }
    ShushiKanri::SortByKaime(rows);
    grdDetail->BeginUpdate();
    // The number of rows has not changed, so they are written back in place, starting below the
    // header.
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdDetail, r + 1, 1, rows.at(r));
    grdDetail->EndUpdate();
}
