#pragma once
// Writes a sample day into the folders of the two data-component stand-ins (the layout of
// platform/datalink/LinkFiles.h): stored files, real-time files, link.ini and, for NV-Link,
// the Rakuten accounts and balance.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTime>

class TSampleDay;

class TSampleWriter {
public:
    explicit TSampleWriter(const TSampleDay &day);

    // Files by path relative to the root. Settings files (link.ini, rakuten/*.ini) are in
    // the maps too; Write keeps them when they exist, so a fault script or a balance
    // survives a new sample.
    QMap<QString, QByteArray> JVFiles() const;
    QMap<QString, QByteArray> NVFiles() const;

    // Writes the files below root; throws std::runtime_error naming the file that failed.
    static void Write(const QString &root, const QMap<QString, QByteArray> &files);

    // Rakuten accounts of the NV-Link stand-in (user id, password, PIN) for the report.
    struct Account { const char *id; const char *password; const char *pin; int limit; };
    static const Account kAccounts[2];

private:
    void AddDayFiles(QMap<QString, QByteArray> &files, bool nar) const;
    QTime Before(const QTime &time) const; // a minute before the sample time, not before 00:00

    const TSampleDay &day_;
};
