#include "prefetch/FormInitJVLink.h"

#include <QCoreApplication>
#include <QLocale>
#include <exception>

#include "platform/Clock.h"
#include "platform/datalink/DownloadWait.h"
#include "platform/datalink/JVLink.h"
#include "platform/datalink/LinkComponent.h"

namespace Prefetch {

namespace {

// No new data since the from-time: every stored file of the data specification is wanted.
const QString kFromBeginning = QStringLiteral("00000000000000");
constexpr int kPollTooMany = -900;

void PumpMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

TfrmInitJVLink::TfrmInitJVLink(const TPollTiming &timing) : FTiming(timing) {}

TfrmInitJVLink::~TfrmInitJVLink() = default;

QString TfrmInitJVLink::SoftwareId() { return QStringLiteral("RI130697/RO461208/Hanarei/Ver.1.0.0"); }

void TfrmInitJVLink::FormCreate() {
    try {
        JVLinkModuleMain = DataLink::CreateJVLink();
        FSoftwareId = SoftwareId();
        JVLinkModuleMain->JVInit(FSoftwareId);

        FFromTime = QLocale::c().toString(Clock::Now().addDays(-7), QStringLiteral("yyyyMMddHHmmss"));
        FOption = 1;

        OpenAndWait(QStringLiteral("RCOV"), kFromBeginning, 2);
        CloseJVLink();
        OpenAndWait(QStringLiteral("TOKU"), FFromTime, FOption);
        CloseJVLink();
        OpenAndWait(QStringLiteral("YSCH"), FFromTime, FOption);
        CloseJVLink();
    } catch (const std::exception &) {
        // A failed component call ends the downloads; the program's outcome stays the same.
    }
    JVLinkModuleMain.reset();
}

int TfrmInitJVLink::OpenAndWait(const QString &spec, const QString &fromTime, int option) {
    JVLinkModuleMain->JVInit(FSoftwareId);
    int result = 0;
    try {
        result = JVLinkModuleMain->JVOpen(spec, fromTime, option, FReadCount, FDownloadCount, FLastFileTimestamp);
    } catch (const std::exception &) {
        JVLinkModuleMain->JVInit(FSoftwareId);
        return -1;
    }
    if (result != 0 || FDownloadCount == 0)
        return result;

    // Still downloading at the limit (or when the program is asked to end): the wait for
    // this specification is given up.
    return DataLink::WaitForDownload([this] { return WaitStep(); }, {FTiming.PollMSec, FTiming.LimitMSec}).Code;
}

int TfrmInitJVLink::WaitStep() {
    PumpMessages();
    const int downloaded = JVLinkModuleMain->QueryDownloadedCount();
    if (downloaded < 0)
        return downloaded;
    if (downloaded > FDownloadCount)
        return kPollTooMany;
    PumpMessages();
    return downloaded < FDownloadCount ? 1 : 0;
}

void TfrmInitJVLink::CloseJVLink() { JVLinkModuleMain->JVClose(); }

} // namespace Prefetch
