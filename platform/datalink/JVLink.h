#pragma once
// JV-Link, the JRA data component, as the program calls it. A call that the component
// fails throws LinkError; every other outcome is the integer the operation returns.
// Codes: see LinkFiles.h (0 success, -1 no data / end of file, -201 not initialised,
// -202 an open not closed, -203 not opened, ...).
#include <QByteArray>
#include <QString>

#include "platform/datalink/LinkComponent.h"

class TJVLink : public TLinkComponent {
public:
    QString ProgId() const override { return QString::fromLatin1(DataLink::kJVLinkProgId); }

    // Initialises with the software identifier; resets any open session. 0 or -101/-102.
    virtual int JVInit(const QString &sid) = 0;
    // Opens the stored data of a specification newer than fromTime ("yyyymmddhhnnss") with
    // option 1 to 4. 0 opened, -1 nothing newer, other negative values errors. Out: files
    // to read, files to download (0 = nothing to wait for), the newest file's time stamp.
    virtual int JVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount,
                       int &downloadCount, QString &lastFileTimestamp) = 0;
    // Files downloaded so far (equal to the download count: done); negative = error.
    virtual int QueryDownloadedCount() = 0;
    // One record into buff (CP932, CR LF included) and its length into size: result its
    // length (> 0). -1: a file ended; 0: all read; below -1: error. The size passed in
    // (the buffer size) is not looked at. fileName: the component file of the record.
    virtual int JVRead(QByteArray &buff, int &size, QString &fileName) = 0;
    // The next read starts with the next file (no -1 for the skipped one). 0 or a code.
    virtual int SkipFile() = 0;
    // Opens the real-time data of a specification and key. 0 opened, -1 no data.
    virtual int JVRTOpen(const QString &dataSpec, const QString &key) = 0;
    // Ends the open session. 0 or a code.
    virtual int JVClose() = 0;
    // Shows the component's own settings dialog. 0, or a code (-2 cancelled).
    virtual int ShowPropertyDialog() = 0;
    // Writes the silks picture of a colour text (CP932, as in the runner record) to path.
    // 0 written; -1 no picture (an empty colour text).
    virtual int SaveFukuBitmap(const QByteArray &colour, const QString &path) = 0;

    // Four digits ("0420").
    virtual QString ComponentVersion() const = 0;
    // Sizes of the last open: thousands of bytes; of the file just ended or skipped: bytes.
    virtual qint64 TotalDataSize() const = 0;
    virtual qint64 FileDataSize() const = 0;
    virtual qintptr OwnerWindowHandle() const = 0;
    virtual void SetOwnerWindowHandle(qintptr handle) = 0;
};
