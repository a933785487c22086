#include "desk/history/FormShushiKanri.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/history/ClassShushiKanri.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "platform/Clock.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/VoteLogNames.h"
#include "platform/ui/RightEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("投票履歴");
const QString kNoData = QStringLiteral("該当する投票履歴データがありません");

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

void SetupGrid(TAdvGrid *grid, const QStringList &headers, const QList<int> &widths) {
    grid->SetColCount(static_cast<int>(headers.size()));
    grid->SetRowCount(1);
    grid->SetFixedCols(1);
    for (int c = 0; c < headers.size(); ++c) {
        grid->SetCell(c, 0, headers.at(c));
        if (c < widths.size())
            grid->SetColWidth(c, widths.at(c));
    }
    grid->SetHeaderAlignment(Qt::AlignCenter);
}

void PutRow(TAdvGrid *grid, int row, int firstCol, const QStringList &cells) {
    for (int i = 0; i < cells.size(); ++i)
        grid->SetCell(firstCol + i, row, cells.at(i));
}

} // namespace

TfrmShushiKanri::TfrmShushiKanri(TConfig &config, TErrorLog &errorLog, QWidget *parent)
    : QWidget(parent), config_(config), errorLog_(errorLog) {
    setObjectName(QStringLiteral("frmShushiKanri"));
    setWindowTitle(kCaption);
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
    splitter_->addWidget(pnlRace);
    splitter_->addWidget(pnlDetail);
    // A taller or shorter window changes the detail grid; the race grid keeps its height.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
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

    FormCreate();
}

TfrmShushiKanri::~TfrmShushiKanri() = default;

void TfrmShushiKanri::FormCreate() {
    SetupGrid(grdRace,
              {QString(), QStringLiteral("日付"), QStringLiteral("場名"), QStringLiteral("R"), QStringLiteral("投票数"),
               QStringLiteral("合計点数"), QStringLiteral("合計購入金額"), QStringLiteral("的中"),
               QStringLiteral("合計払戻金額"), QStringLiteral("合計返還金額"), QStringLiteral("合計投票収支")},
              {12, 70, 56, 40, 70, 84, 116, 56, 116, 116, 116});
    grdRace->SetRowSelect(true);
    for (int c : {2, 3, 7})
        grdRace->SetColAlignment(c, Qt::AlignCenter);
    for (int c : {4, 5, 6, 8, 9, 10})
        grdRace->SetColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);

    const TConfig &c = config_;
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
    grdDetail->SetClickSort(true);
    grdDetail->SetDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int col : {1, 2, 3, 4, 9})
        grdDetail->SetColAlignment(col, Qt::AlignCenter);
    grdDetail->SetColAlignment(5, Qt::AlignLeft | Qt::AlignVCenter);

    SetupGrid(grdGokei,
              {QStringLiteral("レース数"), QStringLiteral("購入金額"), QStringLiteral("返還金額"),
               QStringLiteral("正味購入金額"), QStringLiteral("払戻金額"), QStringLiteral("収支"),
               QStringLiteral("レース的中率"), QStringLiteral("回収率")},
              {52, 86, 68, 86, 86, 86, 76, 48});
    grdGokei->SetFixedCols(0);
    grdGokei->SetRowCount(2);
    grdGokei->SetDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The totals row stays whole at every size of the window: never narrower than its
    // columns, so no scroll bar comes over the row.
    int totalsWidth = 2 * grdGokei->frameWidth();
    for (int col = 0; col < grdGokei->ColCount(); ++col)
        totalsWidth += grdGokei->ColWidth(col);
    grdGokei->setMinimumWidth(totalsWidth);

    // The race panel gets its height once the window has its size (see showEvent).
    raceHeight_ = c.ShushiKanriRaceHeight > 0 ? c.ShushiKanriRaceHeight : 168;

    const QDate today = Clock::Now().date();
    edtYY1->setText(QString::number(today.year()));
    edtMM1->setText(QString::number(today.month()));
    edtDD1->setText(QString::number(today.day()));
    chkKaisaiYMDRangeClick();

    if (c.FormShushiKanriHeight > 0 && c.FormShushiKanriWidth > 0)
        openingSize_ = QSize(c.FormShushiKanriWidth, c.FormShushiKanriHeight);
    resize(openingSize_);
    startMaximized_ = c.ChildFormMaximize;

    FoldVoteLogs();
}

QString TfrmShushiKanri::FoldVoteLogs() {
    const QString tohyoLogDir = VoteLogNames::Folder(config_.AppDir);
    TorikomiTohyoLog(tohyoLogDir, errorLog_, &foldFailure_, &foldLockNotHad_);
    const QString unfinished = TTorikomiTohyoLog::UnfinishedDayFile(tohyoLogDir);
    unfinishedDayFile_ = unfinished.isEmpty() ? QString() : QFileInfo(unfinished).fileName();
    ShowNotice(0);
    return unfinished;
}

void TfrmShushiKanri::ShowNotice(qsizetype leftOut) {
    const QString text = ShushiKanri::NoticeText(foldFailure_, unfinishedDayFile_, leftOut, foldLockNotHad_);
    lblKeikoku->setText(text);
    lblKeikoku->setVisible(!text.isEmpty());
}

QWidget *TfrmShushiKanri::Frame() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TfrmShushiKanri::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (splitterPlaced_)
        return;
    splitterPlaced_ = true;
    const int total = splitter_->height() - splitter_->handleWidth();
    splitter_->setSizes({raceHeight_, qMax(1, total - raceHeight_)});
}

void TfrmShushiKanri::closeEvent(QCloseEvent *event) {
    FormClose();
    QWidget::closeEvent(event);
}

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
    for (int i = 0; i < 11; ++i)
        *widths[i] = static_cast<quint16>(std::clamp(grdDetail->ColWidth(i + 2), 0, 65535));
    const int raceHeight = splitterPlaced_ ? splitter_->sizes().value(0) : raceHeight_;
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

void TfrmShushiKanri::ClearGrids() {
    grdRace->SetRowCount(1);
    grdDetail->SetRowCount(1);
    grdGokei->ClearRow(1);
}

void TfrmShushiKanri::btnKensakuClick() {
    errorLog_.Trace(kCaption, QStringLiteral("「検索」ボタン"));
    // A day file whose fold did not finish may end in a part of a line: left as it is.
    const QString unfinished = FoldVoteLogs();
    ClearGrids();
    search_ = std::make_unique<TShushiKanri>(VoteLogNames::Folder(config_.AppDir), errorLog_);
    search_->SetUnfinishedDayFile(unfinished);
    search_->SetReportedLines(&reportedLines_);

    btnKensaku->setEnabled(false);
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
    if (search_->TorikomiWork() != 0 || !search_->Shukei())
        return;
    if (search_->Races().isEmpty()) {
        Dialogs::Information(this, QStringLiteral("情報"), kNoData);
        return;
    }
    ShowRaceGrid();
}

void TfrmShushiKanri::ShowRaceGrid() {
    const QList<QStringList> rows = search_->RaceRows();
    grdRace->BeginUpdate();
    grdRace->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdRace, r + 1, 1, rows.at(r));
    grdRace->EndUpdate();
    if (!rows.isEmpty()) {
        ShowDetailGrid(0);
        PutRow(grdGokei, 1, 0, search_->GokeiRow());
    }
}

void TfrmShushiKanri::ShowDetailGrid(int raceIndex) {
    const TRaceBetInfo &race = search_->Races().at(raceIndex);
    const QList<QStringList> rows = search_->DetailRows(race.RaceDate, race.CourseCode, race.RaceNo);
    grdDetail->BeginUpdate();
    grdDetail->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdDetail, r + 1, 1, rows.at(r));
    grdDetail->EndUpdate();
}

void TfrmShushiKanri::grdRaceClickCell(int, int row) {
    if (!search_ || row < 1 || row > search_->Races().size())
        return;
    ShowDetailGrid(row - 1);
}

void TfrmShushiKanri::grdDetailClickSort(int col) {
    if (col != 5)
        return;
    QList<QStringList> rows;
    for (int r = 1; r < grdDetail->RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < grdDetail->ColCount(); ++c)
            cells.append(grdDetail->Cell(c, r));
        rows.append(cells);
    }
    ShushiKanri::SortByKaime(rows);
    grdDetail->BeginUpdate();
    for (int r = 0; r < rows.size(); ++r)
        PutRow(grdDetail, r + 1, 1, rows.at(r));
    grdDetail->EndUpdate();
}
