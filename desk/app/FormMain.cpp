#include "desk/app/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"
#include "data/ui/FormProgress.h"
#include "desk/milestones/FrameMemoryList.h"
#include "desk/milestones/FrameRaceList.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/racecard/FrameRaceCard.h"
#include "desk/vote/UnitTohyoNavi.h"
#include "desk/app/UnitMainClock.h"
#include "platform/Clock.h"
#include "platform/datalink/LinkComponent.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"

TfrmMain *frmMain = nullptr;

namespace {

const QColor kCream(255, 251, 240);
const QColor kMediumGrey(160, 160, 164);
const QColor kGrey(128, 128, 128);
const char kTraceRoutine[] = "メインフォーム";
const char kUrlHint[] = "URL のブラウズ";

QWidget *Panel(const char *name, QWidget *parent, const QColor &colour = QColor()) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    if (colour.isValid()) {
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, colour);
        panel->setPalette(p);
    }
    return panel;
}

// A layout without margins or spacing that stacks its widgets top to bottom.
QVBoxLayout *Column(QWidget *panel) {
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

TAdvGrid *Grid(const char *name, QWidget *parent) {
    auto *grid = new TAdvGrid(parent);
    grid->setObjectName(QLatin1String(name));
    return grid;
}

QFont PixelFont(const QString &family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Keeps the desk under the MDI children, as large as the MDI area's viewport.
class TDeskFollower : public QObject {
public:
    TDeskFollower(QWidget *viewport, QWidget *desk) : QObject(desk), desk_(desk) {
        viewport->installEventFilter(this);
        desk_->setGeometry(viewport->rect());
        desk_->lower();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            desk_->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QWidget *desk_;
};

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent) {
    // The start-up's import reaches the record files through the global, so it is set first.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ハナレイ"));
    setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 12));
    BuildActions();
    BuildMenu();
    BuildToolBar();
    BuildDesk();
    BuildLists();
    resize(1192, 585 + menuBar()->sizeHint().height() + toolbarMain->height() + stbMain->sizeHint().height());

    timMain = new QTimer(this);
    timMain->setObjectName(QStringLiteral("timMain"));
    timMain->setInterval(5000);
    connect(timMain, &QTimer::timeout, this, &TfrmMain::timMainTimer);

    FStartup = std::make_unique<TStartup>(static_cast<TStartupHost &>(*this));
    FormCreate();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::BuildActions() {
    aclMain = new QObject(this);
    aclMain->setObjectName(QStringLiteral("aclMain"));
    const auto action = [this](const char *name, const QString &caption) {
        auto *a = new QAction(caption, aclMain);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // Commands that write their trace entry; what each opens is wired with its window.
    const auto traced = [this, &action](const char *name, const QString &caption, const QString &trace) {
        QAction *a = action(name, caption);
        connect(a, &QAction::triggered, this, [this, trace] { TraceCommand(trace); });
        return a;
    };
    actJvLinkProperties = traced("actJvLinkProperties", QStringLiteral("JV-Linkのプロパティ(&P)"),
                                 QStringLiteral("「JV-Linkプロパティ」起動"));
    actNvLinkProperties = traced("actNvLinkProperties", QStringLiteral("UmaConnのプロパティ(&U)"),
                                 QStringLiteral("「UmaConnプロパティ」起動"));
    actIpatNinshoCodeShow = traced("actIpatNinshoCodeShow", QStringLiteral("IPAT認証コード設定(&I)"),
                                   QStringLiteral("「IPAT認証コード」起動"));
    actRakutenNinshoCodeShow = traced("actRakutenNinshoCodeShow", QStringLiteral("楽天認証情報設定(&R)"),
                                      QStringLiteral("「楽天認証コード」起動"));
    actSokuPatNyukin = traced("actSokuPatNyukin", QStringLiteral("即PAT入金(&N)"), QStringLiteral("「即PAT入金」起動"));
    actRakutenNyukin = traced("actRakutenNyukin", QStringLiteral("楽天入金(&A)"), QStringLiteral("「楽天入金」起動"));
    actOptionSettingShow = traced("actOptionSettingShow", QStringLiteral("環境設定をする(&S)..."),
                                  QStringLiteral("「オプション設定」起動"));
    actShushiKanriShow = traced("actShushiKanriShow", QStringLiteral("投票履歴を見る(&T)"),
                                QStringLiteral("「投票履歴」起動"));
    actAboutShow = traced("actAboutShow", QStringLiteral("バージョン情報(&V)..."), QStringLiteral("「バージョン情報」起動"));

    actTerminate = action("actTerminate", QStringLiteral("ソフトを終了する(&X)"));
    connect(actTerminate, &QAction::triggered, this, &QWidget::close);
    actBroadcastConfigChange = action("actBroadcastConfigChange", QStringLiteral("設定変更の即時反映"));
    connect(actBroadcastConfigChange, &QAction::triggered, this, &TfrmMain::SetLinkMenuEnabled);

    // The web addresses are settings; they are opened once those settings exist.
    actWebJRA = action("actWebJRA", QStringLiteral("JRAのサイトを開く(&J)"));
    actWebJRAVAN = action("actWebJRAVAN", QStringLiteral("JRA-VANのサイトを開く(&V)"));
    actWebNAR = action("actWebNAR", QStringLiteral("NARのサイトを開く(&N)"));
    actWebNARVAN = action("actWebNARVAN", QStringLiteral("地方競馬DATAのサイトを開く(&C)"));
    actWebSupport = action("actWebSupport", QStringLiteral("サポートサイト(&S)"));
    for (QAction *a : {actWebJRA, actWebJRAVAN, actWebNAR, actWebNARVAN, actWebSupport}) {
        a->setToolTip(QString::fromUtf8(kUrlHint));
        a->setStatusTip(QString::fromUtf8(kUrlHint));
    }
}

void TfrmMain::BuildMenu() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    // A menu item of its own (it can be enabled apart from its action) that runs the action.
    const auto item = [this](QMenu *menu, const char *name, QAction *action) {
        QAction *i = menu->addAction(action->text());
        i->setObjectName(QLatin1String(name));
        connect(i, &QAction::triggered, action, &QAction::trigger);
        return i;
    };
    QMenu *file = bar->addMenu(QStringLiteral("メニュー(&M)"));
    file->setObjectName(QStringLiteral("mnuMainFile"));
    mnuJvLinkProperties = item(file, "mnuJvLinkProperties", actJvLinkProperties);
    mnuNvLinkProperties = item(file, "mnuNvLinkProperties", actNvLinkProperties);
    file->addSeparator();
    mnuIpatNinshoCode = item(file, "mnuIpatNinshoCode", actIpatNinshoCodeShow);
    mnuRakutenNinshoCode = item(file, "mnuRakutenNinshoCode", actRakutenNinshoCodeShow);
    file->addSeparator();
    mnuSokupatNyukin = item(file, "mnuSokupatNyukin", actSokuPatNyukin);
    mnuRakutenNyukin = item(file, "mnuRakutenNyukin", actRakutenNyukin);
    file->addSeparator();
    mnuTerminate = item(file, "mnuTerminate", actTerminate);
    // The data components' items wait for the environment check.
    for (QAction *i : {mnuJvLinkProperties, mnuNvLinkProperties, mnuRakutenNinshoCode, mnuSokupatNyukin,
                       mnuRakutenNyukin})
        i->setEnabled(false);

    QMenu *links = bar->addMenu(QStringLiteral("リンク(&L)"));
    links->addActions({actWebJRA, actWebJRAVAN, actWebNAR, actWebNARVAN});

    QMenu *help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("mnuMainHelp"));
    help->addAction(actWebSupport);
    mnuAbout = item(help, "mnuAbout", actAboutShow);
}

void TfrmMain::BuildToolBar() {
    toolbarMain = addToolBar(QStringLiteral("toolbarMain"));
    toolbarMain->setObjectName(QStringLiteral("toolbarMain"));
    toolbarMain->setMovable(false);
    toolbarMain->setFloatable(false);
    toolbarMain->setFixedHeight(25);
    const auto button = [this](const char *name, QAction *action) {
        auto *b = new QToolButton(toolbarMain);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFixedWidth(240);
        toolbarMain->addWidget(b);
    };
    button("btnRaceSearch", actOptionSettingShow);
    button("btnShushiKanri", actShushiKanriShow);
    button("btnShushiKanriWin5", actTerminate);
}

void TfrmMain::BuildDesk() {
    mdiMain = new QMdiArea(this);
    mdiMain->setObjectName(QStringLiteral("mdiMain"));
    mdiMain->setBackground(kMediumGrey);
    setCentralWidget(mdiMain);

    QWidget *desk = Panel("pnlDesk", mdiMain->viewport(), kMediumGrey);
    new TDeskFollower(mdiMain->viewport(), desk);
    QVBoxLayout *deskLayout = Column(desk);

    pnlTop = Panel("pnlTop", desk, kCream);
    pnlTop->setFixedHeight(64);
    memMain = new QPlainTextEdit(pnlTop);
    memMain->setObjectName(QStringLiteral("memMain"));
    memMain->setReadOnly(true);
    memMain->setFixedSize(584, 50);
    memMain->setFont(PixelFont(QStringLiteral("MS UI Gothic"), 19));
    btnDispLatestInfo = new QPushButton(QStringLiteral("記念と成績を更新する"), pnlTop);
    btnDispLatestInfo->setObjectName(QStringLiteral("btnDispLatestInfo"));
    connect(btnDispLatestInfo, &QPushButton::clicked, this, &TfrmMain::btnDispLatestInfoClick);
    lblToday = new QLabel(pnlTop);
    lblToday->setObjectName(QStringLiteral("lblToday"));
    lblToday->setFont(PixelFont(font().family(), 27));
    QPalette todayPalette = lblToday->palette();
    todayPalette.setColor(QPalette::WindowText, kGrey);
    lblToday->setPalette(todayPalette);
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(4, 7, 8, 7);
    topLayout->addWidget(memMain);
    topLayout->addWidget(btnDispLatestInfo);
    topLayout->addStretch(1);
    topLayout->addWidget(lblToday);

    pnlMain = Panel("pnlMain", desk, kCream);
    auto *mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    pnlMainMemory = Panel("pnlMainMemory", pnlMain);
    pnlMainMemory->setFixedWidth(424);
    grdMemoryList = Grid("grdMemoryList", pnlMainMemory);
    Column(pnlMainMemory)->addWidget(grdMemoryList);

    pnlMainRaceList = Panel("pnlMainRaceList", pnlMain);
    pnlMainRaceList->setFixedWidth(120);
    pnlMainRaceListTop = Panel("pnlMainRaceListTop", pnlMainRaceList);
    pnlMainRaceListTop->setFixedHeight(268);
    grdRaceList = Grid("grdRaceList", pnlMainRaceListTop);
    Column(pnlMainRaceListTop)->addWidget(grdRaceList);
    pnlDenmaTop = Panel("pnlDenmaTop", pnlMainRaceList);
    QVBoxLayout *raceListLayout = Column(pnlMainRaceList);
    raceListLayout->addWidget(pnlMainRaceListTop);
    raceListLayout->addWidget(pnlDenmaTop, 1);

    pnlMainRight = Panel("pnlMainRight", pnlMain);
    pnlDenmaMiddle = Panel("pnlDenmaMiddle", pnlMainRight);
    pnlDenmaMiddle->setFixedHeight(60);
    grdDenmaMain = Grid("grdDenmaMain", pnlMainRight);
    QVBoxLayout *rightLayout = Column(pnlMainRight);
    rightLayout->addWidget(pnlDenmaMiddle);
    rightLayout->addWidget(grdDenmaMain, 1);

    mainLayout->addWidget(pnlMainMemory);
    mainLayout->addWidget(pnlMainRaceList);
    mainLayout->addWidget(pnlMainRight, 1);
    // Keeps the lists at the left when the race list and the card are hidden.
    mainLayout->addStretch(0);

    pnlBottom = Panel("pnlBottom", desk);
    pnlBottom->setFixedHeight(64);
    chkAllRaceList = new QCheckBox(QStringLiteral("記念に関係なく本日のレースを全て表示する。"), pnlBottom);
    chkAllRaceList->setObjectName(QStringLiteral("chkAllRaceList"));
    auto *bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->addWidget(chkAllRaceList);
    bottomLayout->addStretch(1);

    deskLayout->addWidget(pnlTop);
    deskLayout->addWidget(pnlMain, 1);
    deskLayout->addWidget(pnlBottom);

    stbMain = new QStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    for (int width : {180, 120, 64}) {
        auto *panel = new QLabel(stbMain);
        panel->setFixedWidth(width);
        stbMain->addWidget(panel);
    }
    // The last panel (800 wide as designed) takes the rest, so the window can be narrower.
    stbMain->addWidget(new QLabel(stbMain), 1);
    setStatusBar(stbMain);
}

// ---- Start-up and shut-down --------------------------------------------------------------

void TfrmMain::FormCreate() {
    try {
        FStartup->RunStartup();
    } catch (...) {
        evtMainException(TStartup::ExceptionMessage(std::current_exception()));
    }
}

void TfrmMain::FormShow() {
    if (!Config)
        return;
    setWindowState(Qt::WindowNoState);
    move(Config->FormMainLeft, Config->FormMainTop);
    if (Config->FormMainWidth > 0 && Config->FormMainHeight > 0)
        resize(Config->FormMainWidth, Config->FormMainHeight);
    if (Config->FormMainMaximize)
        setWindowState(Qt::WindowMaximized);
}

void TfrmMain::FormDestroy() { FStartup->RunShutdown(); }

void TfrmMain::showEvent(QShowEvent *event) {
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Closing is never refused; the shut-down runs when the window is destroyed.
    event->accept();
    emit closed();
}

TRecordStore *TfrmMain::Store() const { return FStartup->Store(); }

QString TfrmMain::StartDate() const { return FStartup->StartDate(); }

void TfrmMain::ImportLatestRaceData() { FStartup->ImportLatestRaceData(); }

void TfrmMain::SetLinkMenuEnabled() {
    if (!Config)
        return;
    mnuJvLinkProperties->setEnabled(Config->JVLinkInstalled);
    mnuSokupatNyukin->setEnabled(Config->JVLinkInstalled);
    mnuNvLinkProperties->setEnabled(Config->NVLinkInstalled);
    mnuRakutenNyukin->setEnabled(Config->NVLinkInstalled);
    mnuRakutenNinshoCode->setEnabled(Config->NVLinkInstalled);
}

void TfrmMain::ShowTodayLabel() {
    QCoreApplication::processEvents();
    lblToday->setText(TodayLabelText(Clock::Now()));
}

void TfrmMain::timMainTimer() {
    timMain->stop();
    ShowTodayLabel();
    timMain->start();
}

void TfrmMain::evtMainException(const QString &message) {
    Dialogs::Beep();
    if (ErrorLog)
        ErrorLog->AddLine(message);
}

void TfrmMain::TraceCommand(const QString &text) {
    if (ErrorLog)
        ErrorLog->Trace(QString::fromUtf8(kTraceRoutine), text);
}

void TfrmMain::btnDispLatestInfoClick() {
    // The refresh (import again, recount, rebuild the list) is wired with the list.
}

// ---- The milestone list ------------------------------------------------------------------

void TfrmMain::BuildLists() {
    TMainListControls c;
    c.memMain = memMain;
    c.btnDispLatestInfo = btnDispLatestInfo;
    c.pnlMainMemory = pnlMainMemory;
    c.grdMemoryList = grdMemoryList;
    c.pnlMainRaceList = pnlMainRaceList;
    c.grdRaceList = grdRaceList;
    c.pnlMainRight = pnlMainRight;
    c.grdDenmaMain = grdDenmaMain;
    c.chkAllRaceList = chkAllRaceList;
    c.betControlsParent = this;
    c.reportException = [this](const QString &message) { evtMainException(message); };
    FRaceListFrame = new TRaceListFrame(c, [this] { return Store(); }, this);
    FMemoryListFrame = new TMemoryListFrame(c, *FRaceListFrame, [this] { return StartDate(); }, this);

    TRaceCardControls card;
    card.memMain = memMain;
    card.pnlMainRight = pnlMainRight;
    card.pnlDenmaMiddle = pnlDenmaMiddle;
    card.pnlDenmaTop = pnlDenmaTop;
    card.grdDenmaMain = grdDenmaMain;
    card.grdRaceList = grdRaceList;
    card.btnDispLatestInfo = btnDispLatestInfo;
    card.reportException = c.reportException;
    FRaceCardFrame = new TRaceCardFrame(card, [this] { return FRace.get(); }, this);
    // A click in the race list opens the card of that race.
    connect(FRaceListFrame, &TRaceListFrame::raceChosen, FRaceCardFrame, &TRaceCardFrame::ShowDenma);
    // The card's bet button built the combination table: the bet navigator shows it.
    connect(FRaceCardFrame, &TRaceCardFrame::naviRequested, this, [this] {
        if (FRace)
            TfrmBakenNavi::ShowFor(*FRace, mdiMain);
    });
    // The navigator's vote button votes its checked rows.
    TohyoNavi::Install();
}

void TfrmMain::ShowMemoryList() { FMemoryListFrame->ShowMemoryList(); }

void TfrmMain::SaveMemoryList() { FMemoryListFrame->SaveMemoryList(); }

// ---- What the start-up and shut-down reach -----------------------------------------------

void TfrmMain::SetTodayLabel(const QString &text) { lblToday->setText(text); }

void TfrmMain::ProcessMessages() { QCoreApplication::processEvents(); }

void TfrmMain::ShowProgress(bool localRacingGroup) {
    auto *progress = new TfrmProgress(nullptr); // sets frmProgress and shows itself
    progress->hide();
    if (auto *group = progress->findChild<QGroupBox *>(QStringLiteral("grbNAR")))
        group->setVisible(localRacingGroup);
    if (QScreen *s = progress->screen())
        progress->move(s->availableGeometry().center() - progress->rect().center());
    progress->show(); // the showing check reads the environment check's flags
    progress->repaint();
    // The imports report into it until it is freed.
    if (frmJVLink)
        frmJVLink->SetProgress(progress);
    if (frmNVLink)
        frmNVLink->SetProgress(progress);
}

void TfrmMain::FreeProgress() { delete frmProgress; }

void TfrmMain::CreateRace() { FRace = std::make_unique<TRace>(Store()); }

void TfrmMain::HideRaceListAndCard() {
    pnlMainRaceList->hide();
    pnlMainRight->hide();
}

void TfrmMain::StartClock() { timMain->start(); }

void TfrmMain::CloseChildWindows() {
    const QList<QMdiSubWindow *> children = mdiMain->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *child : children)
        child->close();
}

bool TfrmMain::IsMaximized() const { return isMaximized(); }

QRect TfrmMain::Bounds() const { return QRect(pos(), size()); }

void TfrmMain::ReportException(const QString &message) { evtMainException(message); }

bool TfrmMain::CreateComponent(const QString &progId) {
    // A component whose creation fails in any way counts as not installed.
    try {
        return DataLink::CreateComponent(progId) != nullptr; // released at once
    } catch (...) {
        return false;
    }
}

void TfrmMain::EnsureJVLink() {
    if (frmJVLink)
        return;
    frmJVLink = new TfrmJVLink(*Store(), this);
    frmJVLink->SetOwnerWindow(static_cast<qintptr>(winId()));
    frmJVLink->SetProgress(frmProgress);
}

void TfrmMain::CheckJVOpen() {
    EnsureJVLink();
    frmJVLink->CheckJVOpen();
}

void TfrmMain::EnsureNVLink() {
    if (frmNVLink)
        return;
    frmNVLink = new TfrmNVLink(*Store(), this);
    frmNVLink->SetOwnerWindow(static_cast<qintptr>(winId()));
    frmNVLink->SetProgress(frmProgress);
}

void TfrmMain::CheckNVOpen() {
    EnsureNVLink();
    frmNVLink->CheckNVOpen();
}

void TfrmMain::ImportJVLatest() {
    EnsureJVLink();
    frmJVLink->ImportLatestData();
}

void TfrmMain::ImportNVLatest() {
    EnsureNVLink();
    frmNVLink->ImportLatestData();
}

bool TfrmMain::HasJVLink() const { return frmJVLink != nullptr; }

void TfrmMain::FreeJVLink() { delete frmJVLink; }

bool TfrmMain::HasNVLink() const { return frmNVLink != nullptr; }

void TfrmMain::RakutenLogout() { frmNVLink->RakutenLogout(); }

void TfrmMain::FreeNVLink() { delete frmNVLink; }
