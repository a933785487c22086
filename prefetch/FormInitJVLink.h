#pragma once
// The download form of the week-end pre-download program: never shown; its creation has
// JV-Link download three stored-data specifications and closes each again without
// reading a record. Every failure inside is swallowed: the program's outcome does not
// depend on the downloads.
#include <QString>
#include <QtGlobal>
#include <memory>

class TJVLink;

namespace Prefetch {

// How the download is polled (DataLink::WaitForDownload). The component is asked every
// PollMSec while a download runs; after LimitMSec of waiting for one specification the
// program stops waiting for it and goes on (a component that never finishes must not hold
// a scheduler for ever), also when PollMSec is 0.
struct TPollTiming {
    int PollMSec = 500;
    qint64 LimitMSec = 3600 * 1000; // one hour
};

class TfrmInitJVLink {
public:
    explicit TfrmInitJVLink(const TPollTiming &timing = TPollTiming());
    ~TfrmInitJVLink();
    TfrmInitJVLink(const TfrmInitJVLink &) = delete;
    TfrmInitJVLink &operator=(const TfrmInitJVLink &) = delete;

    // The form's creation: the three downloads. Never throws.
    void FormCreate();

    static QString Caption() { return QStringLiteral("JVLink初期化"); }
    // The software identifier of this program.
    static QString SoftwareId();

private:
    // Opens one specification and waits for its downloads. The outcome is not looked at.
    int OpenAndWait(const QString &spec, const QString &fromTime, int option);
    // One poll: 1 still downloading, 0 done, a negative code on failure (-900: the
    // component reports more files than the open announced).
    int WaitStep();
    void CloseJVLink();

    TPollTiming FTiming;
    std::unique_ptr<TJVLink> JVLinkModuleMain;
    QString FSoftwareId;
    int FReadCount = 0;
    int FDownloadCount = 0;
    QString FLastFileTimestamp;
    QString FFromTime;
    quint8 FOption = 1;
};

} // namespace Prefetch
