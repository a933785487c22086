#pragma once
// The bridge's session cache "tolvasetting.ini" in the data folder, section LOG: four
// groups of site session values (bet session, inquiry session, main menu, WIN5 session),
// each with its expiry (the next 19:00) and the fingerprint of its account. Every value
// but the expiries is stored protected (platform/UserProtect); plain values of older
// files are still read. The fingerprint is an HMAC of the INET-ID and the subscriber
// number under a random key kept protected in the file, so two accounts never share a
// group and the file does not reveal the account.
//
// A vote or WIN5 run saves its session after its pages whatever they gave, except when its
// code says the site may have ended the session (RunKeepsSession): a refused vote keeps the
// session, so the next call does not log in again; a page the bridge did not recognise (a
// logged-out page is one), no answer, an exception or a failed login never leaves a dead
// session behind as valid. The bet and inquiry groups are not written with an empty
// action, uh, u or g, nor the main menu with an empty value of its bet and inquiry forms;
// the WIN5 group is written as it is (its pages post neither nm nor zj, and a run whose
// pages the site took has every value it needs).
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
    // "INIファイル保存前チェックエラー。処理区分：" + kind) when a value it needs is empty
    // (kinds 1 to 3; the WIN5 group is never refused).
    bool Save(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now);
    // Empties one group on disk and in memory (the site refused its values).
    void Clear(Kind kind);
    // Now is before the group's expiry and the group belongs to this account.
    bool Valid(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now) const;

    static QDateTime NextExpiry(const QDateTime &now);
    // Whether a vote or WIN5 run that reached its pages and ended with code leaves the
    // site's session usable by the next call: 0, or a page the site answered within the
    // session (its refusal of the page: 803, 804, 805, 899; a page placed but not logged:
    // 897) or that the user gave up before its send (901). Not a page the bridge did not
    // recognise (900, 3), no answer or an unreadable one (898), an exception (999), nor a
    // code without a screen (a login that failed after a refused cached session).
    static bool RunKeepsSession(int code);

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
