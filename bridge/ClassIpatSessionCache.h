#pragma once
// The bridge's session cache "tolvasetting.ini" in the data folder, section LOG: four
// groups of site session values (bet session, inquiry session, main menu, WIN5 session),
// each with its expiry (the next 19:00) and the fingerprint of its account. Every value
// but the expiries is stored protected (platform/UserProtect); plain values of older
// files are still read. The fingerprint is an HMAC of the INET-ID and the subscriber
// number under a random key kept protected in the file, so two accounts never share a
// group and the file does not reveal the account.
#include <QDateTime>
#include <QString>

class TIpatLog;

struct TIpatSessionValues {
    QString action, uh, u, g, nm, zj;
};

struct TIpatMainValues {
    QString actionTohyo, actionShokai, uh, u, g, nm, zj;
    QString actionWin5, uhWin5, uWin5, gWin5, nmWin5, zjWin5;
};

class TIpatSessionCache {
public:
    enum Kind { Tohyo = 1, Shokai = 2, Main = 3, Win5 = 4 };

    TIpatSessionCache(TIpatLog &log, const QString &fileName = DefaultFileName());
    static QString DefaultFileName();

    // Reads all four groups (missing keys: empty values, never valid).
    void Load();
    // Writes one group with the next 19:00 after now as its expiry; false (and the line
    // "INIファイル保存前チェックエラー。処理区分：" + kind) when a value it needs is empty.
    bool Save(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now);
    // Empties one group on disk and in memory (the site refused its values).
    void Clear(Kind kind);
    // Now is before the group's expiry and the group belongs to this account.
    bool Valid(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now) const;

    static QDateTime NextExpiry(const QDateTime &now);

    TIpatSessionValues tohyo;
    TIpatSessionValues shokai;
    TIpatSessionValues win5;
    TIpatMainValues main;

private:
    QString Fingerprint(const QString &inetId, const QString &subscriberNo, bool create);

    TIpatLog &log_;
    QString fileName_;
    QDateTime expiry_[5];
    QString code_[5];
    QByteArray key_;
};
