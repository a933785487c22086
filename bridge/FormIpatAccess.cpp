/*
 * Loads one page of the site in a small application-modal window and waits for it by polling. A
 * navigation clears the completion flag, the browser's signal sets it, and the wait loop checks it
 * alongside the cancel flag, a termination request and a poll count. The result comes back as a
 * code, and after a 0 the caller can test the page shown by its title or body text.
 */
#include "bridge/FormIpatAccess.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/ClassTolvaSettings.h"
#include "platform/Sjis.h"
#include "platform/Termination.h"
#include "platform/Wait.h"
#include "platform/browser/WebBrowser.h"
#include "platform/browser/WebTransport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

TfrmIpatAccess::TfrmIpatAccess(const TTolvaSettings &settings, TIpatLog &log, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), log_(log),
      timeLimitMs_(settings.TimeoutSec * 1000) {
    setObjectName(QStringLiteral("frmIpatAccess"));
    setWindowTitle(QStringLiteral("投票アクセス実行中 （お待ち下さい）"));
    setFixedSize(394, 168);

    webAccess = new TWebBrowser(this);
    webAccess->setObjectName(QStringLiteral("webAccess"));
    TWebTransport &t = webAccess->Transport();
    t.SetCaFile(settings.CaFile);
    t.SetPlainHttpAllowed({settings.IpatHttpBaseUrl});
    // The transfer limit lies beyond the wait's, so a silent site ends as the wait's
    // time-out rather than as an error page.
    t.SetTimeoutMs(settings.TimeoutSec * 1000 + 5000);
    connect(webAccess, &TWebBrowser::DocumentComplete, this, [this] { docDone_ = true; });

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));

    btnCancel = new QPushButton(QStringLiteral("キャンセル"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, pressing Enter in the dialog does not trigger the cancel.
    btnCancel->setAutoDefault(false);
    // The click only sets a flag; the wait loop sees it on a later pass and stops the load itself.
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancelFlag_ = true; });
    // While the window waits for the site, the user's input reaches this window (its
    // cancel button) and no other: no menu, dialog or navigator of the calling program
    // can act in the middle of a vote.
    setWindowModality(Qt::ApplicationModal);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    bottom->addStretch();
    // 41 high as designed, or what the button needs with the installed font.
    pnlBottom->setFixedHeight(qMax(41, bottom->minimumSize().height()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(webAccess, 1);
    layout->addWidget(pnlBottom);
}

TfrmIpatAccess::~TfrmIpatAccess() = default;

// Rounds up, so a partial interval still gets its poll: 1000 ms at 300 ms gives (1000 + 299) / 300
// = 4. The sum is made in 64 bits, so a limit near the int maximum cannot overflow.
qint64 TfrmIpatAccess::PollLimit(int timeLimitMs, int pollMs) {
    if (pollMs <= 0)
        return 0;
    return (static_cast<qint64>(qMax(0, timeLimitMs)) + pollMs - 1) / pollMs;
}

void TfrmIpatAccess::SetTimings(int pollMs, int timeLimitMs, int settleMs) {
    pollMs_ = qMax(1, pollMs);
    timeLimitMs_ = qMax(0, timeLimitMs);
    settleMs_ = qMax(0, settleMs);
}

// Returns 0 when the document completed, -901 when cancelled or asked to end, -2 on time-out and
// -999 on an exception. The flags and the target frame are ignored.
int TfrmIpatAccess::NavigateAndWait(const QString &url, int, const QString &, const QByteArray &postData,
                                    const QByteArray &headers) {
    try {
        // Cleared before the navigation starts, so an earlier page's completion is not taken for
        // this one's.
        docDone_ = false;
        // A window the user cancelled sends nothing more; nor does one of a program that is
        // asked to end.
        if (cancelFlag_ || Termination::Requested())
            return -901;
        webAccess->Navigate(url, postData, headers);
        const qint64 limitPolls = PollLimit(timeLimitMs_, pollMs_);
        qint64 polls = 0;
        for (;;) {
            if (docDone_) {
                // A cancel during this pause no longer changes the result.
                WaitMSec(settleMs_);
                return 0;
            }
            QCoreApplication::processEvents();
            if (cancelFlag_ || Termination::Requested()) {
                webAccess->Stop();
                return -901;
            }
            WaitMSec(pollMs_);
            ++polls;
            // The flag is tested again because the document may complete during the last poll; the
            // next pass then returns 0. With a limit of 0 one poll is still made.
            if (polls >= limitPolls && !docDone_) {
                webAccess->Stop();
                log_.WriteLog(QStringLiteral("レスポンス待ち時にタイムオーバー発生"));
                return -2;
            }
        }
    } catch (const std::exception &e) {
        log_.WriteLog(QStringLiteral("レスポンス待ち時に例外発生 …… ") + QString::fromUtf8(e.what()));
        return -999;
    }
}

bool TfrmIpatAccess::CheckTitle(const QString &text) {
    QCoreApplication::processEvents();
    return webAccess->Document().Title() == text;
}

bool TfrmIpatAccess::CheckBody(const QString &text) {
    QCoreApplication::processEvents();
    // The text is encoded first because the body is searched as bytes, not as Unicode.
    return webAccess->Document().BodyInnerHtmlSjis().contains(Sjis::EncodeLossy(text));
}

// Centres the window on a visible owner, otherwise puts it in the bottom right corner of the
// available screen area.
void TfrmIpatAccess::PlaceOnOwner() {
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    QPoint at(area.x() + area.width() - size.width(), area.y() + area.height() - size.height());
    if (owner && owner->isVisible()) {
        const QPoint centre = owner->frameGeometry().center();
        at = QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
        // QRect::right() is left + width - 1, hence the + 1: on an area from 0, 1920 wide, a 400
        // wide window goes no further than x = 1520. The inner qMax keeps the upper bound from
        // falling below the lower one when the window is wider than the area.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - size.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() + 1 - size.height())));
    }
    move(at);
}
