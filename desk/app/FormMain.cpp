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
#include <QtMath>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "data/ClassConfig.h"
#include "platform/BusyState.h"
#include "platform/FolderLock.h"
#include "platform/Wait.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"
#include "data/ui/FormProgress.h"
#include "desk/milestones/FrameMemoryList.h"
#include "desk/milestones/FrameRaceList.h"
#include "desk/navi/FormBakenNavi.h"
#include "desk/racecard/FrameRaceCard.h"
#include "desk/vote/UnitSokuPatNyukin.h"
#include "desk/vote/UnitTohyoNavi.h"
#include "desk/accounts/FormIpatNinshoCode.h"
#include "desk/accounts/FormRakutenNinshoCode.h"
#include "desk/app/ClassMainCommands.h"
#include "desk/app/ClassStartup.h"
#include "desk/app/FormAbout.h"
#include "desk/app/FormOptionSetting.h"
#include "desk/app/UnitMainClock.h"
#include "desk/common/UnitForms.h"
#include "desk/common/UnitOpenAddress.h"
#include "desk/history/FormShushiKanri.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/AppPaths.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "platform/BusyState.h"
#include "platform/Clock.h"
#include "platform/datalink/JVLink.h"
#include "platform/datalink/NVLink.h"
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

// The designed family first, then the Japanese fonts that stand in for it here, so that
// every text is measured and drawn with a font that has its glyphs.
QFont PixelFont(const QString &family, int pixels) {
    QFont font;
    font.setFamilies({family, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans Mono CJK JP")});
    font.setPixelSize(pixels);
    return font;
}

// The widest clock text of any moment ("2024年 12月 29日 （水）　00時00分"): the label
// keeps room for it.
const char kWidestClock[] = "8888年 88月 88日 （水）　88時88分";

// Controls of the bet navigator that reach a data component.
const char *const kDataCommandsElsewhere[] = {"btnOddsSaishutoku", "btnTohyo"};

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
    // A wait for another writer of the vote logs is said in the window, never silent.
    TFolderLock::SetWaitHook(
        [this](const QString &folder, qint64 waitedMs, bool done) { ShowLockWait(folder, waitedMs, done); });
    FormCreate();
}

TfrmMain::~TfrmMain() {
    TFolderLock::SetWaitHook({});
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
    // Commands that write their trace entry before they act.
    const auto traced = [this, &action](const char *name, const QString &caption, const QString &trace,
                                        void (TfrmMain::*work)()) {
        QAction *a = action(name, caption);
        connect(a, &QAction::triggered, this, [this, trace, work] { RunCommand(trace, [this, work] { (this->*work)(); }); });
        return a;
    };
    actJvLinkProperties = traced("actJvLinkProperties", QStringLiteral("JV-Linkのプロパティ(&P)"),
                                 QStringLiteral("「JV-Linkプロパティ」起動"), &TfrmMain::actJvLinkPropertiesExecute);
    actNvLinkProperties = traced("actNvLinkProperties", QStringLiteral("UmaConnのプロパティ(&U)"),
                                 QStringLiteral("「UmaConnプロパティ」起動"), &TfrmMain::actNvLinkPropertiesExecute);
    actIpatNinshoCodeShow = traced("actIpatNinshoCodeShow", QStringLiteral("IPAT認証コード設定(&I)"),
                                   QStringLiteral("「IPAT認証コード」起動"), &TfrmMain::actIpatNinshoCodeShowExecute);
    actRakutenNinshoCodeShow =
        traced("actRakutenNinshoCodeShow", QStringLiteral("楽天認証情報設定(&R)"),
               QStringLiteral("「楽天認証コード」起動"), &TfrmMain::actRakutenNinshoCodeShowExecute);
    actSokuPatNyukin = traced("actSokuPatNyukin", QStringLiteral("即PAT入金(&N)"), QStringLiteral("「即PAT入金」起動"),
                              &TfrmMain::actSokuPatNyukinExecute);
    actRakutenNyukin = traced("actRakutenNyukin", QStringLiteral("楽天入金(&A)"), QStringLiteral("「楽天入金」起動"),
                              &TfrmMain::actRakutenNyukinExecute);
    actOptionSettingShow = traced("actOptionSettingShow", QStringLiteral("環境設定をする(&S)..."),
                                  QStringLiteral("「オプション設定」起動"), &TfrmMain::actOptionSettingShowExecute);
    actShushiKanriShow = traced("actShushiKanriShow", QStringLiteral("投票履歴を見る(&T)"),
                                QStringLiteral("「投票履歴」起動"), &TfrmMain::actShushiKanriShowExecute);
    actAboutShow = traced("actAboutShow", QStringLiteral("バージョン情報(&V)..."), QStringLiteral("「バージョン情報」起動"),
                          &TfrmMain::actAboutShowExecute);

    actTerminate = action("actTerminate", QStringLiteral("ソフトを終了する(&X)"));
    connect(actTerminate, &QAction::triggered, this, &QWidget::close);
    actBroadcastConfigChange = action("actBroadcastConfigChange", QStringLiteral("設定変更の即時反映"));
    connect(actBroadcastConfigChange, &QAction::triggered, this, &TfrmMain::SetLinkMenuEnabled);

    // The web addresses are settings of the section WebAddress.
    const auto web = [this, &action](const char *name, const QString &caption, const char *key,
                                     QString TConfig::*setting) {
        QAction *a = action(name, caption);
        a->setToolTip(QString::fromUtf8(kUrlHint));
        a->setStatusTip(QString::fromUtf8(kUrlHint));
        connect(a, &QAction::triggered, this, [this, key, setting] {
            RunCommand(QString(), [this, key, setting] {
                if (Config)
                    OpenWebAddress(QLatin1String(key), Config->*setting);
            });
        });
        return a;
    };
    actWebJRA = web("actWebJRA", QStringLiteral("JRAのサイトを開く(&J)"), "JRAUrl", &TConfig::JRAUrl);
    actWebJRAVAN = web("actWebJRAVAN", QStringLiteral("JRA-VANのサイトを開く(&V)"), "JRAVANUrl", &TConfig::JRAVANUrl);
    actWebNAR = web("actWebNAR", QStringLiteral("NARのサイトを開く(&N)"), "NARUrl", &TConfig::NARUrl);
    actWebNARVAN =
        web("actWebNARVAN", QStringLiteral("地方競馬DATAのサイトを開く(&C)"), "NARVANUrl", &TConfig::NARVANUrl);
    actWebSupport = web("actWebSupport", QStringLiteral("サポートサイト(&S)"), "SupportUrl", &TConfig::SupportUrl);

    // The program's busy state keeps the data components' commands waiting.
    connect(&TBusyState::Instance(), &TBusyState::busyChanged, this, &TfrmMain::ProgramBusyChanged);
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
    const auto button = [this](const char *name, QAction *action) {
        auto *b = new QToolButton(toolbarMain);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFixedWidth(240);
        toolbarMain->addWidget(b);
    };
    // Pictures from the platform's style, beside each action's caption.
    actOptionSettingShow->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    actShushiKanriShow->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    actTerminate->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    toolbarMain->setIconSize(QSize(16, 16));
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
    memMain = new QPlainTextEdit(pnlTop);
    memMain->setObjectName(QStringLiteral("memMain"));
    memMain->setReadOnly(true);
    memMain->setFont(PixelFont(QStringLiteral("MS UI Gothic"), 19));
    // Four whole lines of the installed font (the start message's two sentences wrap to four
    // beside the clock of a window 1024 wide), so the panel grows with it, and a scroll bar
    // for a longer text;
    // 584 wide as designed, giving way first when the panel is narrower, so that the button
    // and the clock are never covered or cut. A line is measured as the text area lays it
    // out (its height, not the font's line spacing), and the area needs a pixel beyond the
    // margins to count the last line as in sight.
    QTextLayout sample(QStringLiteral("上"), memMain->font());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLineWidth(1000);
    const qreal lineHeight = line.height();
    sample.endLayout();
    const int fourLines = 4 * qCeil(lineHeight) + qCeil(2 * memMain->document()->documentMargin()) + 1
                          + 2 * memMain->frameWidth();
    memMain->setFixedHeight(qMax(50, fourLines));
    memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pnlTop->setFixedHeight(memMain->height() + 14);
    memMain->setMinimumWidth(160);
    memMain->setMaximumWidth(584);
    memMain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    memMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    btnDispLatestInfo = new QPushButton(QStringLiteral("記念と成績を更新する"), pnlTop);
    btnDispLatestInfo->setObjectName(QStringLiteral("btnDispLatestInfo"));
    btnDispLatestInfo->setFixedHeight(memMain->height());
    btnDispLatestInfo->setMinimumWidth(btnDispLatestInfo->sizeHint().width());
    btnDispLatestInfo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(btnDispLatestInfo, &QPushButton::clicked, this, &TfrmMain::btnDispLatestInfoClick);
    lblToday = new QLabel(pnlTop);
    lblToday->setObjectName(QStringLiteral("lblToday"));
    lblToday->setFont(PixelFont(font().family(), 27));
    lblToday->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblToday->setMinimumWidth(lblToday->fontMetrics().horizontalAdvance(QString::fromUtf8(kWidestClock)) + 4);
    lblToday->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QPalette todayPalette = lblToday->palette();
    todayPalette.setColor(QPalette::WindowText, kGrey);
    lblToday->setPalette(todayPalette);
    // A fixed clock ($HANAREI_NOW) shows the same minute for the whole run: said under it.
    lblClockFixed = new QLabel(QStringLiteral("時計固定（HANAREI_NOW）"), pnlTop);
    lblClockFixed->setObjectName(QStringLiteral("lblClockFixed"));
    lblClockFixed->setFont(PixelFont(font().family(), 15));
    lblClockFixed->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblClockFixed->setPalette(todayPalette);
    lblClockFixed->setToolTip(QStringLiteral("時刻は環境変数 HANAREI_NOW で固定されています。実行中は進みません。"));
    lblClockFixed->hide();
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(4, 7, 8, 7);
    topLayout->setSpacing(8);
    topLayout->addWidget(memMain, 1);
    topLayout->addWidget(btnDispLatestInfo);
    topLayout->addStretch(0);
    auto *clockColumn = new QVBoxLayout;
    clockColumn->setContentsMargins(0, 0, 0, 0);
    clockColumn->setSpacing(0);
    clockColumn->addWidget(lblToday, 1);
    clockColumn->addWidget(lblClockFixed);
    topLayout->addLayout(clockColumn);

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
    // The race list takes the panel's height above the bet controls, which keep the height
    // they need.
    pnlMainRaceListTop = Panel("pnlMainRaceListTop", pnlMainRaceList);
    grdRaceList = Grid("grdRaceList", pnlMainRaceListTop);
    Column(pnlMainRaceListTop)->addWidget(grdRaceList);
    pnlDenmaTop = Panel("pnlDenmaTop", pnlMainRaceList);
    pnlDenmaTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QVBoxLayout *raceListLayout = Column(pnlMainRaceList);
    raceListLayout->addWidget(pnlMainRaceListTop, 1);
    raceListLayout->addWidget(pnlDenmaTop);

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
    lblStatusMessage = new QLabel(stbMain);
    lblStatusMessage->setObjectName(QStringLiteral("lblStatusMessage"));
    stbMain->addWidget(lblStatusMessage, 1);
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
    FLinkMenuChecked = true;
    ApplyCommandState();
}

bool TfrmMain::ProgramBusy() const {
    const TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
    return FRefreshing || TBusyState::IsBusy() || (navi && navi->IsBusy());
}

void TfrmMain::ApplyCommandState() {
    const bool jv = Config && Config->JVLinkInstalled;
    const bool nv = Config && Config->NVLinkInstalled;
    const TfrmBakenNavi *navi = TfrmBakenNavi::Instance();
    const bool voting = TTohyoKaime::IsRunning() || (navi && navi->IsBusy());
    const MainCommands::TCommandState s = MainCommands::CommandState(FLinkMenuChecked, jv, nv, ProgramBusy(), voting);
    mnuJvLinkProperties->setEnabled(s.JvLinkProperties);
    mnuSokupatNyukin->setEnabled(s.SokupatNyukin);
    mnuNvLinkProperties->setEnabled(s.NvLinkProperties);
    mnuRakutenNyukin->setEnabled(s.RakutenNyukin);
    mnuRakutenNinshoCode->setEnabled(s.RakutenNinshoCode);
    mnuIpatNinshoCode->setEnabled(s.IpatNinshoCode);
    actOptionSettingShow->setEnabled(s.OptionSetting);
    btnDispLatestInfo->setEnabled(s.Refresh);
}

void TfrmMain::ShowLockWait(const QString &folder, qint64 waitedMs, bool done) {
    if (QThread::currentThread() != thread() || !lblStatusMessage)
        return;
    lblStatusMessage->setText(done ? QString() : MainCommands::LockWaitMessage(folder, waitedMs));
    // The program is busy while it waits (the commands that reach the data components stay
    // disabled), painted meanwhile, and no click or key reaches anything.
    if (done)
        FLockWaitBusy.reset();
    else if (!FLockWaitBusy)
        FLockWaitBusy = std::make_unique<TBusyGuard>();
    const TUserInputHold hold;
    PumpMessages();
}

void TfrmMain::ProgramBusyChanged(bool busy) {
    ApplyCommandState();
    if (FRaceCardFrame)
        FRaceCardFrame->SetImportRunning(busy);
    if (busy) {
        // The navigator's odds re-fetch and vote wait as well; only what was enabled is
        // disabled here and enabled again afterwards.
        if (QWidget *navi = TfrmBakenNavi::Instance()) {
            for (const char *name : kDataCommandsElsewhere) {
                QWidget *w = navi->findChild<QWidget *>(QLatin1String(name));
                if (w && w->isEnabled()) {
                    w->setEnabled(false);
                    FBusyDisabled.append(w);
                }
            }
        }
    } else {
        for (const QPointer<QWidget> &w : std::as_const(FBusyDisabled)) {
            if (w)
                w->setEnabled(true);
        }
        FBusyDisabled.clear();
    }
}

void TfrmMain::ShowTodayLabel() {
    QCoreApplication::processEvents();
    lblToday->setText(TodayLabelText(Clock::Now()));
    lblClockFixed->setVisible(Clock::IsFixed());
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

void TfrmMain::RunCommand(const QString &trace, const std::function<void()> &work) {
    try {
        if (!trace.isEmpty())
            TraceCommand(trace);
        work();
    } catch (...) {
        evtMainException(TStartup::ExceptionMessage(std::current_exception()));
    }
}

// ---- The commands ------------------------------------------------------------------------

void TfrmMain::actJvLinkPropertiesExecute() {
    if (ProgramBusy())
        return;
    TBusyGuard busy;
    EnsureJVLink();
    frmJVLink->JVLinkModule().ShowPropertyDialog(); // its answer is not used
}

void TfrmMain::actNvLinkPropertiesExecute() {
    if (ProgramBusy())
        return;
    TBusyGuard busy;
    EnsureNVLink();
    frmNVLink->NVLinkModule().ShowPropertyDialog();
}

void TfrmMain::actIpatNinshoCodeShowExecute() {
    TfrmIpatNinshoCode dialog(this);
    Dialogs::ExecModal(&dialog);
}

void TfrmMain::actRakutenNinshoCodeShowExecute() {
    TfrmRakutenNinshoCode dialog(this);
    Dialogs::ExecModal(&dialog);
}

void TfrmMain::actSokuPatNyukinExecute() {
    if (ProgramBusy())
        return;
    TBusyGuard busy; // no command re-enters while the bridge's windows pump
    ExecSokuPatNyukin(); // the bridge reports in its own windows and run log
}

void TfrmMain::actRakutenNyukinExecute() {
    if (ProgramBusy())
        return;
    TBusyGuard busy;
    EnsureNVLink();
    frmNVLink->RakutenNyukin(); // the deposit reports its own failures
}

void TfrmMain::actOptionSettingShowExecute() {
    if (ProgramBusy())
        return;
    {
        TfrmOptionSetting dialog(this);
        if (Dialogs::ExecModal(&dialog) == QDialog::Accepted)
            actBroadcastConfigChange->trigger();
    }
    // The dialog clears the request when it opens: set only by an OK with a changed count.
    if (Config && Config->RecountRequired)
        btnDispLatestInfoClick();
}

void TfrmMain::actShushiKanriShowExecute() {
    // One betting history at most: an open one is brought up.
    TfrmShushiKanri *form = nullptr;
    for (QMdiSubWindow *sub : mdiMain->subWindowList()) {
        if (auto *w = qobject_cast<TfrmShushiKanri *>(sub->widget()); w && w->objectName() == QLatin1String("frmShushiKanri"))
            form = w;
    }
    const bool created = !form && !FormExists(QStringLiteral("frmShushiKanri"));
    if (created) {
        if (!Config || !ErrorLog)
            return;
        form = new TfrmShushiKanri(*Config, *ErrorLog);
        QMdiSubWindow *sub = mdiMain->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->move(0, 0);
    }
    if (!form)
        return;
    QWidget *frame = form->parentWidget() ? form->parentWidget() : form;
    if (created && form->StartMaximized())
        frame->showMaximized();
    else
        frame->show();
    frame->raise();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame))
        mdiMain->setActiveSubWindow(sub);
}

void TfrmMain::actAboutShowExecute() {
    TfrmAbout dialog(this);
    Dialogs::ExecModal(&dialog);
}

void TfrmMain::OpenWebAddress(const QString &key, const QString &setting) {
    const QString appDir = Config ? Config->AppDir : AppPaths::AppDir();
    const QUrl url = MainCommands::WebAddress(setting, appDir);
    // Only a web address or a file of the application folder is handed to the system's
    // opener, never another scheme, a program or a path elsewhere.
    if (url.isEmpty() || (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))) {
        if (ErrorLog)
            ErrorLog->WriteErrorNoDialog(-900, QStringLiteral("メインフォーム - Webアドレス"),
                                         QStringLiteral("開けるアドレスが設定されていません"), key + QLatin1Char('=') + setting);
        return;
    }
    OpenAddress(url, memMain);
}

// ---- The refresh -------------------------------------------------------------------------

void TfrmMain::btnDispLatestInfoClick() {
    if (ProgramBusy())
        return;
    FRefreshing = true;
    {
        TBusyGuard busy; // one busy state from the first step to the list
        const auto done = qScopeGuard([this] { FRefreshing = false; });
        try {
            btnDispLatestInfo->setEnabled(false);
            pnlMainMemory->hide();
            pnlMainRaceList->hide();
            pnlMainRight->hide();
            // Unticking runs the box's handler (it hides the race list and the card); when
            // the box is not ticked the panels are hidden already.
            chkAllRaceList->setChecked(false);
            QCoreApplication::processEvents();

            const int wording = Config ? Config->ExplainTypeItemIndex : 0;
            const bool recount = Config && Config->RecountRequired;
            SetMemoText(memMain, MainCommands::RefreshMessage(recount, wording));
            if (recount)
                Config->RecountRequired = false;
            QCoreApplication::processEvents();

            ImportLatestRaceData();
            if (Congratulations) {
                Congratulations->LoadTodayEntries();
                Congratulations->RefreshMilestones();
            }
        } catch (...) {
            evtMainException(TStartup::ExceptionMessage(std::current_exception()));
        }
        // Shows the milestone list and enables the button again, whatever happened above.
        ShowMemoryList();
    }
    ApplyCommandState();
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

void TfrmMain::SetTodayLabel(const QString &text) {
    lblToday->setText(text);
    lblClockFixed->setVisible(Clock::IsFixed());
}

void TfrmMain::ProcessMessages() { QCoreApplication::processEvents(); }

void TfrmMain::ShowProgress(bool localRacingGroup) {
    auto *progress = new TfrmProgress(nullptr); // sets frmProgress and shows itself
    progress->hide();
    if (auto *group = progress->findChild<QGroupBox *>(QStringLiteral("grbNAR")))
        group->setVisible(localRacingGroup);
    // Centred on the main window (where it stands or will be shown), inside its screen.
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize size = progress->frameGeometry().size();
        // Before it is shown the main window takes the stored bounds (see FormShow).
        QRect owner = geometry();
        if (Config) {
            owner.moveTopLeft(QPoint(Config->FormMainLeft, Config->FormMainTop));
            if (Config->FormMainWidth > 0 && Config->FormMainHeight > 0)
                owner.setSize(QSize(Config->FormMainWidth, Config->FormMainHeight));
            if (Config->FormMainMaximize)
                owner = area;
        }
        QPoint at = owner.center() - QPoint(size.width() / 2, size.height() / 2);
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - size.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() + 1 - size.height())));
        progress->move(at);
    }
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
    if (!Store())
        throw std::runtime_error("記録ファイルが開かれていないため、JV-Linkを使えません");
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
    if (!Store())
        throw std::runtime_error("記録ファイルが開かれていないため、UmaConnを使えません");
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
