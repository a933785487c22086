/*
 * Builds a fixed-size window that stays on top and shows import progress for central (JRA) and
 * local racing side by side in one layout. The constructor lays out two identical groups through
 * BuildGroup, registers the window in frmProgress and shows it at once. Import code then drives
 * the labels and gauges through the TImportProgress overrides, where the local flag picks the
 * group. The destructor takes the window out of frmProgress and out of both link forms, so no
 * import keeps a pointer to a freed window.
 */
#include "data/ui/FormProgress.h"

#include "data/ClassConfig.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmProgress *frmProgress = nullptr;

namespace {
// First text of all four status labels, kept as UTF-8 bytes and therefore read with
// QString::fromUtf8. It stands until an import or showEvent replaces it.
const char kStatusStart[] = "状況";
} // namespace

TfrmProgress::TfrmProgress(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("ハナレイ"));
    setFixedSize(794, 332);

    auto *pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(342);
    auto *imgMain = new QLabel(pnlLeft);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setFixedSize(340, 328);
    imgMain->setAlignment(Qt::AlignCenter);
    imgMain->setStyleSheet(QStringLiteral("background: #2e7d32; color: white; font-size: 40px; font-weight: bold;"));
    imgMain->setText(QStringLiteral("ハナレイ"));

    auto *pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *lblMsg = new QLabel(QStringLiteral("しばらくお待ちください。データを取得中です。"), pnlMain);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    QFont msgFont = lblMsg->font();
    msgFont.setBold(true);
    msgFont.setPixelSize(16);
    lblMsg->setFont(msgFont);

    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->addWidget(lblMsg);
    // BuildGroup fills the label and gauge pointers passed by reference. They are null until these
    // two calls return, so the object names below can only be set afterwards.
    mainLayout->addWidget(BuildGroup(QStringLiteral("grbJRA"), QStringLiteral("中央競馬データの取得状況"),
                                     lblJRAMasterDLValue, gaugeJRA, lblJRARaceImportValue));
    mainLayout->addWidget(BuildGroup(QStringLiteral("grbNAR"), QStringLiteral("地方競馬データの取得状況"),
                                     lblNARMasterDLValue, gaugeNAR, lblNARRaceImportValue));
    gaugeJRA->setObjectName(QStringLiteral("gaugeJRA"));
    gaugeNAR->setObjectName(QStringLiteral("gaugeNAR"));
    lblJRAMasterDLValue->setObjectName(QStringLiteral("lblJRAMasterDLValue"));
    lblJRARaceImportValue->setObjectName(QStringLiteral("lblJRARaceImportValue"));
    lblNARMasterDLValue->setObjectName(QStringLiteral("lblNARMasterDLValue"));
    lblNARRaceImportValue->setObjectName(QStringLiteral("lblNARRaceImportValue"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlLeft);
    layout->addWidget(pnlMain, 1);

    // The window is a top-level tool window, so move() takes screen coordinates. With the main
    // window's centre at (960, 540) and a size of 794 x 332, the top left corner goes to (563,
    // 374).
    if (mainWindow) {
        const QPoint centre = mainWindow->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    // Registration and show() come last because show() runs showEvent at once, and that handler
    // uses the JRA gauge and labels made above.
    frmProgress = this;
    show(); // visible as soon as it is created
}

TfrmProgress::~TfrmProgress() {
    // Each pointer is cleared only if it still refers to this window, so freeing an old window
    // does not unhook a newer one.
    if (frmProgress == this)
        frmProgress = nullptr;
    if (frmJVLink && frmJVLink->Progress() == this)
        frmJVLink->SetProgress(nullptr);
    if (frmNVLink && frmNVLink->Progress() == this)
        frmNVLink->SetProgress(nullptr);
}

void TfrmProgress::SetMasterText(bool local, const QString &text) {
    (local ? lblNARMasterDLValue : lblJRAMasterDLValue)->setText(text);
}

void TfrmProgress::SetRaceText(bool local, const QString &text) {
    (local ? lblNARRaceImportValue : lblJRARaceImportValue)->setText(text);
}

// The arguments change places here: the interface takes the side first, the kind overload takes it
// last. Both arguments passed on are int, so the call resolves to the (int, int) overload and does
// not call itself.
void TfrmProgress::SetGaugeMax(bool local, int maximum) { SetGaugeMax(maximum, local ? 2 : 1); }

void TfrmProgress::SetGauge(bool local, int position) { SetGaugeProgress(position, local ? 2 : 1); }

QGroupBox *TfrmProgress::BuildGroup(const QString &name, const QString &caption, QLabel *&masterLabel,
                                    QProgressBar *&gauge, QLabel *&raceLabel) {
    // The parent given here is provisional: adding the group to the main layout moves it under
    // pnlMain. The labels and the gauge belong to the group and are freed with it.
    auto *group = new QGroupBox(caption, this);
    group->setObjectName(name);
    auto *grid = new QGridLayout(group);
    masterLabel = new QLabel(QString::fromUtf8(kStatusStart), group);
    gauge = new QProgressBar(group);
    // A new QProgressBar runs from 0 to 100 until SetGaugeMax is called.
    gauge->setValue(0);
    gauge->setTextVisible(true);
    gauge->setStyleSheet(QStringLiteral(
        // White figures stay readable where the bar is not yet filled: the groove is dark.
        "QProgressBar { font-weight: bold; font-size: 20px; color: white; text-align: center;"
        " background: #37474f; border: 1px solid #263238; border-radius: 2px; }"
        "QProgressBar::chunk { background: green; }"));
    raceLabel = new QLabel(QString::fromUtf8(kStatusStart), group);
    grid->addWidget(new QLabel(QStringLiteral("騎手・調教師データ"), group), 0, 0);
    grid->addWidget(masterLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("騎手・調教師データ読込"), group), 1, 0);
    grid->addWidget(gauge, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("レースや速報データ"), group), 2, 0);
    grid->addWidget(raceLabel, 2, 1);
    grid->setColumnStretch(1, 1);
    return group;
}

// Set the maximum before reporting positions: QProgressBar ignores a value outside its range. With
// the initial maximum of 100, position 125 changes nothing; after a maximum of 500 it shows 25%.
void TfrmProgress::SetGaugeMax(int maximum, int kind) { Gauge(kind)->setMaximum(maximum); }

void TfrmProgress::SetGaugeProgress(int position, int kind) {
    QProgressBar *gauge = Gauge(kind);
    gauge->setValue(position);
    // setValue only schedules painting, which needs the event loop. repaint() draws immediately,
    // even while the caller is busy in a loop.
    gauge->repaint();
}

void TfrmProgress::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The JRA group stays as built only when JV-Link is installed and its data is usable. Both
    // flags must therefore be settled before the window is shown; start-up runs its environment
    // check first.
    if (Config && Config->JVLinkInstalled && Config->JVDataUsable)
        return;
    gaugeJRA->hide();
    lblJRAMasterDLValue->setText(QStringLiteral("ダウンロードできる環境ではありません。"));
    // Two cases share the hidden gauge: a missing component (or no Config at all) gets a fixed
    // text, while an installed component without usable data shows the message its check left in
    // Config.
    if (!Config || !Config->JVLinkInstalled)
        lblJRARaceImportValue->setText(QStringLiteral("JV-Linkがインストールされていません。"));
    else
        lblJRARaceImportValue->setText(Config->JVErrorMessage);
}
