#pragma once
// NV-Link, the local-racing data component with the Rakuten betting operations, as the
// program calls it. The data operations work as TJVLink's under their NV names; NVRead may
// also answer -3 (a file still downloading). A call that the component fails throws
// LinkError. Rakuten codes: RakutenCodes.h, and LinkFiles.h for the stand-in.
#include <QByteArray>
#include <QString>

#include "platform/datalink/LinkComponent.h"

class TNVLink : public TLinkComponent {
public:
    QString ProgId() const override { return QString::fromLatin1(DataLink::kNVLinkProgId); }

    virtual int NVInit(const QString &sid) = 0;
    virtual int NVOpen(const QString &dataSpec, const QString &fromTime, int option, int &readCount,
                       int &downloadCount, QString &lastFileTimestamp) = 0;
    virtual int QueryDownloadedCount() = 0;
    virtual int NVRead(QByteArray &buff, int &size, QString &fileName) = 0;
    virtual int SkipFile() = 0;
    virtual int NVRTOpen(const QString &dataSpec, const QString &key) = 0;
    virtual int NVClose() = 0;
    virtual int ShowPropertyDialog() = 0;
    virtual int SaveFukuBitmap(const QByteArray &colour, const QString &path) = 0;

    virtual QString ComponentVersion() const = 0;
    virtual qint64 TotalDataSize() const = 0;
    virtual qint64 FileDataSize() const = 0;
    virtual qintptr OwnerWindowHandle() const = 0;
    virtual void SetOwnerWindowHandle(qintptr handle) = 0;

    // Rakuten betting. Login: 0 logged in, -202 already logged in.
    virtual int Login(const QString &userId, const QString &password) = 0;
    virtual int Logout() = 0;
    // betText: up to 50 lines of 90 characters joined without separator; flag always 0.
    // Out: yen bought, purchasable count, purchase limit, one mark per line ("0" placed).
    virtual int Vote(const QString &pin, const QString &betText, int flag, int &amount, int &count,
                     int &limit, QString &marks) = 0;
    virtual int Deposit() = 0;
};
