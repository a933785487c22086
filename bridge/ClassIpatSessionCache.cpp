/*
 * Keeps the site's session values between runs in an ini file and decides whether a later run may
 * reuse them. Load fills the four public value groups, the expiries, the account codes and the
 * HMAC key; Valid then answers from memory alone, so it needs Load or a successful Save first. A
 * caller puts fresh values into the public group before calling Save, which stamps that group with
 * an expiry and the account's fingerprint and rewrites the file. Clear withdraws a group by
 * blanking just those two marks.
 */
#include "bridge/ClassIpatSessionCache.h"

#include "bridge/ClassIpatLog.h"
#include "bridge/tolva.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/UserProtect.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

const QString kSection = QStringLiteral("LOG");
// Save and Load share this format under the C locale, so the user's regional settings cannot make
// a stored expiry unreadable.
const QString kExpiryFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
const QString kKeyName = QStringLiteral("CacheKey");

struct GroupKeys {
    const char *expiry;
    const char *code;
};
// Indexed directly by Kind, whose values start at 1; entry 0 only fills the gap. The order must
// follow the enum.
const GroupKeys kGroups[5] = {
    {nullptr, nullptr},
    {"TohyoYukoKigen", "ZenkaiTohyoCode"},
    {"ShokaiYukoKigen", "ZenkaiShokaiCode"},
    {"MainYukoKigen", "MainCode"},
    {"Win5YukoKigen", "ZenkaiWin5Code"},
};

QString Trimmed(const QString &s) { return s.trimmed(); }

} // namespace

TIpatSessionCache::TIpatSessionCache(TIpatLog &log, const QString &fileName) : log_(log), fileName_(fileName) {}

QString TIpatSessionCache::DefaultFileName() { return AppPaths::Path(QStringLiteral("tolvasetting.ini")); }

// The hour alone decides: 18:59 gives 19:00 the same day, while 19:00 exactly already gives 19:00
// the next day, so the result is always later than now.
QDateTime TIpatSessionCache::NextExpiry(const QDateTime &now) {
    const QDate day = now.time().hour() < 19 ? now.date() : now.date().addDays(1);
    return QDateTime(day, QTime(19, 0));
}

bool TIpatSessionCache::RunKeepsSession(int code) {
    if (code == 0)
        return true;
    // Widened before negating, because the lowest int has no positive counterpart in int. Positive
    // codes end up negative here and are refused.
    const qint64 magnitude = -static_cast<qint64>(code);
    if (magnitude <= 0)
        return false;
    const qint64 digits = magnitude % TOLVA_CODE_DIGITS;
    if (digits / TOLVA_CODE_SCREEN_UNIT == TOLVA_SCREEN_NONE)
        return false;
    // The same digits hold the screen (by division) and the reason (by remainder). A reason not
    // listed here drops the session, so a new one has to be added deliberately.
    switch (digits % TOLVA_CODE_REASON_SPAN) {
    case TOLVA_REASON_PURCHASE_LIMIT:
    case TOLVA_REASON_BET_COUNT_LIMIT:
    case TOLVA_REASON_ALL_CLOSED:
    case TOLVA_REASON_SITE_REFUSED:
    case TOLVA_REASON_PLACED_NOT_LOGGED:
    case TOLVA_REASON_CANCELLED:
        return true;
    default:
        return false;
    }
}

void TIpatSessionCache::Load() {
    TIniFile ini(fileName_);
    ini.Load();
    auto value = [&ini](const QString &key) {
        QString plain;
        // A value that cannot be unprotected counts as empty, which for a group's code makes Valid
        // refuse the group.
        if (!UserProtect::Unprotect(ini.ReadString(kSection, key), &plain))
            return QString();
        return plain;
    };
    auto v = [&value](const char *key) { return value(QLatin1String(key)); };
    for (int k = 1; k <= 4; ++k) {
        // The expiry is read as plain text, without Unprotect; a missing or malformed one becomes
        // an invalid date, which Valid refuses.
        expiry_[k] = QLocale::c().toDateTime(ini.ReadString(kSection, QLatin1String(kGroups[k].expiry)), kExpiryFormat);
        code_[k] = v(kGroups[k].code);
    }
    // Filled by position, so the order must match the fields of TIpatSessionValues; the bet and
    // inquiry groups leave nm and zj empty.
    tohyo = {v("ZenkaiTohyo_action"), v("ZenkaiTohyo_uh"), v("ZenkaiTohyo_u"), v("ZenkaiTohyo_g"), {}, {}};
    shokai = {v("ZenkaiShokai_action"), v("ZenkaiShokai_uh"), v("ZenkaiShokai_u"), v("ZenkaiShokai_g"), {}, {}};
    win5 = {v("ZenkaiWin5_action"), v("ZenkaiWin5_uh"), v("ZenkaiWin5_u"), v("ZenkaiWin5_g"), v("ZenkaiWin5_nm"), v("ZenkaiWin5_zj")};
    main = {v("Main_action_Tohyo"), v("Main_action_Shokai"), v("Main_uh"), v("Main_u"), v("Main_g"), v("Main_nm"),
            v("Main_zj"), v("Main_action_Win5"), v("Main_uh_Win5"), v("Main_u_Win5"), v("Main_g_Win5"),
            v("Main_nm_Win5"), v("Main_zj_Win5")};
    key_ = QByteArray::fromBase64(value(kKeyName).toLatin1());
}

// With create false and no full key it returns an empty string and leaves key_ alone. With create
// true it makes a new key, after which codes stored under an earlier key no longer match.
QString TIpatSessionCache::Fingerprint(const QString &inetId, const QString &subscriberNo, bool create) {
    if (key_.size() < 32) {
        if (!create)
            return QString();
        key_.resize(32);
        // Eight 32-bit words fill the 32 bytes.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key_.data()), 8);
    }
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key_);
    mac.addData(inetId.toUtf8());
    // The separator keeps the two fields apart: without it "12" with "3" and "1" with "23" would
    // give the same fingerprint.
    mac.addData(QByteArray(1, '\x1f'));
    mac.addData(subscriberNo.toUtf8());
    return QString::fromLatin1(mac.result().toHex());
}

bool TIpatSessionCache::Valid(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now) const {
    if (!expiry_[kind].isValid() || !(now < expiry_[kind]) || code_[kind].isEmpty())
        return false;
    // The const_cast changes nothing, since key_ is only written when create is true. An empty
    // result cannot match, as an empty code was refused above.
    return const_cast<TIpatSessionCache *>(this)->Fingerprint(inetId, subscriberNo, false) == code_[kind];
}

bool TIpatSessionCache::Save(Kind kind, const QString &inetId, const QString &subscriberNo, const QDateTime &now) {
    auto anyEmpty = [](std::initializer_list<QString> values) {
        for (const QString &v : values)
            if (Trimmed(v).isEmpty())
                return true;
        return false;
    };
    bool refuse = false;
    switch (kind) {
    case Tohyo: refuse = anyEmpty({tohyo.action, tohyo.uh, tohyo.u, tohyo.g}); break;
    case Shokai: refuse = anyEmpty({shokai.action, shokai.uh, shokai.u, shokai.g}); break;
    case Main: refuse = anyEmpty({main.actionTohyo, main.actionShokai, main.uh, main.u, main.g, main.nm, main.zj}); break;
    case Win5: break;
    }
    if (refuse) {
        log_.WriteLog(QStringLiteral("INIファイル保存前チェックエラー。処理区分：") + QString::number(kind));
        return false;
    }
    TIniFile ini(fileName_);
    // Loaded first so that the other groups' entries survive the rewrite.
    ini.Load();
    QString protectedKey;
    // Must come before key_ is encoded below, because this call may create the key.
    const QString fp = Fingerprint(inetId, subscriberNo, true);
    bool ok = UserProtect::Protect(QString::fromLatin1(key_.toBase64()), &protectedKey);
    // A failed protection only clears ok; the check before ini.Save() then keeps the whole change
    // off the disk.
    auto put = [&ini, &ok](const char *key, const QString &plain) {
        QString stored;
        if (!UserProtect::Protect(plain, &stored))
            ok = false;
        ini.WriteString(kSection, QLatin1String(key), stored);
    };
    if (!ok)
        return false;
    ini.WriteString(kSection, kKeyName, protectedKey);
    expiry_[kind] = NextExpiry(now);
    code_[kind] = fp;
    ini.WriteString(kSection, QLatin1String(kGroups[kind].expiry), QLocale::c().toString(expiry_[kind], kExpiryFormat));
    put(kGroups[kind].code, fp);
    switch (kind) {
    case Tohyo:
        put("ZenkaiTohyo_action", tohyo.action); put("ZenkaiTohyo_uh", tohyo.uh);
        put("ZenkaiTohyo_u", tohyo.u); put("ZenkaiTohyo_g", tohyo.g);
        break;
    case Shokai:
        put("ZenkaiShokai_action", shokai.action); put("ZenkaiShokai_uh", shokai.uh);
        put("ZenkaiShokai_u", shokai.u); put("ZenkaiShokai_g", shokai.g);
        break;
    case Main:
        put("Main_action_Tohyo", main.actionTohyo); put("Main_action_Shokai", main.actionShokai);
        put("Main_uh", main.uh); put("Main_u", main.u); put("Main_g", main.g); put("Main_nm", main.nm);
        put("Main_zj", main.zj); put("Main_action_Win5", main.actionWin5); put("Main_uh_Win5", main.uhWin5);
        put("Main_u_Win5", main.uWin5); put("Main_g_Win5", main.gWin5); put("Main_nm_Win5", main.nmWin5);
        put("Main_zj_Win5", main.zjWin5);
        break;
    case Win5:
        put("ZenkaiWin5_action", win5.action); put("ZenkaiWin5_uh", win5.uh); put("ZenkaiWin5_u", win5.u);
        put("ZenkaiWin5_g", win5.g); put("ZenkaiWin5_nm", win5.nm); put("ZenkaiWin5_zj", win5.zj);
        break;
    }
    if (!ok || !ini.Save())
        return false;
    // Reached only once the new file is saved; a file that does not exist is simply passed over.
    for (const char *name : {"loginlogt.dat", "loginlogs.dat", "loginlog.dat"})
        QFile::remove(AppPaths::Path(QLatin1String(name)));
    return true;
}

void TIpatSessionCache::Clear(Kind kind) {
    expiry_[kind] = QDateTime();
    code_[kind].clear();
    // The file is loaded afresh so that only this group's expiry and code change. The empty expiry
    // alone makes a later Load yield an invalid date.
    TIniFile ini(fileName_);
    if (!ini.Load())
        return;
    ini.WriteString(kSection, QLatin1String(kGroups[kind].expiry), QString());
    ini.WriteString(kSection, QLatin1String(kGroups[kind].code), QString());
    ini.Save();
}
