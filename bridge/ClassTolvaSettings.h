#pragma once
// The bridge's settings file "tolva.ini" in the program's data folder (beside
// "tolvasetting.ini"), section [Site]: the site's three base addresses, the response
// time limit and the certificate file. Other programs and tests point the bridge at
// another site by writing this file.
#include <QString>

class TTolvaSettings {
public:
    static constexpr int kDefaultTimeoutSec = 120;

    // The defaults: the public IPAT addresses, 120 seconds, the system's certificates.
    TTolvaSettings();

    // "tolva.ini" in the data folder.
    static QString DefaultFileName();
    // Reads the file (missing file or keys: the defaults); false with *error when it
    // exists but cannot be read.
    bool Load(const QString &fileName, QString *error = nullptr);
    bool Load(QString *error = nullptr) { return Load(DefaultFileName(), error); }
    // Writes the five keys, keeping the file's other contents.
    bool Save(const QString &fileName, QString *error = nullptr) const;

    // Each base address ends with "/".
    QString IpatHttpBaseUrl;
    QString IpatHttpsBaseUrl;
    QString DepositHttpsBaseUrl;
    int TimeoutSec = kDefaultTimeoutSec;
    // A PEM file of trusted authorities (relative names are below the data folder);
    // empty: the system's store.
    QString CaFile;
};
