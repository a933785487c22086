/*
 * Holds the program's settings in a TConfig object and moves them between memory, the ini file and
 * the registry. One table of keys drives both directions: Load walks it to fill the fields, and
 * SaveQuietly walks it to write them back. Account codes stay out of the ini file: LoadSlots reads
 * them from protected registry values into numbered slots, and the slot marked active is copied
 * aside for the change checks. The constructor must run before Load, since it sets the directory
 * behind the ini path and one of the computed defaults. Trouble found while loading goes to the
 * error log if there is one, and otherwise waits in a list until TakeProblems collects it.
 */
#include "data/ClassConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <limits>
#include <variant>
#include <vector>

#include "data/ClassErrorLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/UserProtect.h"
#include "platform/MessageBox.h"

TConfig *Config = nullptr;

namespace {

// Fixed width with the largest unit first, so comparing two stamps as text also orders them in
// time: 20240305070809 sorts before 20240310000000.
const QString kStampFormat = QStringLiteral("yyyyMMddHHmmss");
// Used for writing only. Load parses with single-letter month and day, so a hand-typed 2024/3/5 is
// taken as well as the padded 2024/03/05 written here.
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
constexpr int kProblemCode = -900;

// Every key of Hanarei.ini, in the order in which Load reads and Save writes them. A
// file written for the first time therefore holds its sections in the order System,
// CurrentInformation, CustomSetting, ColWidths, Ipat, NAR, WebAddress.
using Field = std::variant<bool TConfig::*, int TConfig::*, quint8 TConfig::*, quint16 TConfig::*,
                           QString TConfig::*, QDate TConfig::*>;

// The computed kinds matter for text fields alone. A QDate field takes the day before loading
// whatever its kind, and a number or bool field takes the number of its row.
enum class Default {
    Fixed,      // number or text below
    WeekAgo,    // the moment of loading minus 7 days, "yyyyMMddHHmmss"
    LatestDate, // DefaultLatestDate
    Yesterday,  // the day before the day of loading
};

// The field is a pointer to member, so its type decides how the text is parsed and printed, and
// which of number, text and kind supplies the default.
struct KeyDef {
    const char *section;
    const char *key;
    Field field;
    int number = 0;
    const char *text = "";
    Default kind = Default::Fixed;
};

// The key in the file is the member's own spelling, through #name. Renaming a member therefore
// renames its key, and the value stored under the old key is no longer read.
#define KEY_N(sec, name, value) KeyDef{sec, #name, &TConfig::name, value}
#define KEY_S(sec, name, value) KeyDef{sec, #name, &TConfig::name, 0, value}
#define KEY_D(sec, name, kind) KeyDef{sec, #name, &TConfig::name, 0, "", Default::kind}

const char *const S = "System";
const char *const CI = "CurrentInformation";
const char *const CS = "CustomSetting";
const char *const CW = "ColWidths";
const char *const IP = "Ipat";
const char *const NR = "NAR";
const char *const WA = "WebAddress";

// Built once, on the first call. The rows hold member pointers rather than addresses inside one
// object, so the same table serves whichever TConfig is being loaded or saved.
const std::vector<KeyDef> &Keys() {
    static const std::vector<KeyDef> keys = {
        KEY_N(S, LogOutput, 1),
        KEY_N(S, AutoDelete, 1),
        KEY_N(S, LogHozonKikan, 7),
        KEY_N(S, SokuhoDataHozonKikan, 14),
        KEY_N(S, MemoryWinCount, 5),
        KEY_N(S, SeisekiKSHonShoritsuCheck, 0),
        KEY_N(S, SeisekiKSHonFukuritsuCheck, 0),
        KEY_N(S, SeisekiKSRuiShoritsuCheck, 1),
        KEY_N(S, SeisekiKSRuiFukuritsuCheck, 1),
        KEY_N(S, SeisekiCHHonShoritsuCheck, 0),
        KEY_N(S, SeisekiCHHonFukuritsuCheck, 0),
        KEY_N(S, SeisekiCHRuiShoritsuCheck, 1),
        KEY_N(S, SeisekiCHRuiFukuritsuCheck, 1),
        KEY_S(S, SeisekiKSHonShoritsu, "10.0"),
        KEY_S(S, SeisekiKSHonFukuritsu, "25.0"),
        KEY_S(S, SeisekiKSRuiShoritsu, "10.0"),
        KEY_S(S, SeisekiKSRuiFukuritsu, "25.0"),
        KEY_S(S, SeisekiCHHonShoritsu, "10.0"),
        KEY_S(S, SeisekiCHHonFukuritsu, "25.0"),
        KEY_S(S, SeisekiCHRuiShoritsu, "10.0"),
        KEY_S(S, SeisekiCHRuiFukuritsu, "25.0"),
        KEY_N(S, ExplainTypeItemIndex, 0),
        KEY_N(S, NarDataUse, 1),
        KEY_N(S, DownloadWaitLimit, 3600),

        KEY_D(CI, TOKU, WeekAgo),
        KEY_D(CI, RACE, WeekAgo),
        KEY_D(CI, DIFF, WeekAgo),
        KEY_D(CI, BLOD, WeekAgo),
        KEY_D(CI, SLOP, WeekAgo),
        KEY_D(CI, YSCH, WeekAgo),
        KEY_D(CI, TCOV, WeekAgo),
        KEY_D(CI, RCOV, WeekAgo),
        KEY_D(CI, RACENV, WeekAgo),
        KEY_D(CI, DIFFNV, WeekAgo),
        KEY_D(CI, YSCHNV, WeekAgo),

        // Colour values: blue, green, red bytes from high to low.
        KEY_N(CS, WakuColor1, 0xFFFFFF), // white
        KEY_N(CS, WakuColor2, 0),        // black
        KEY_N(CS, WakuColor3, 0xFF),     // red
        KEY_N(CS, WakuColor4, 0xFF0000), // blue
        KEY_N(CS, WakuColor5, 0xFFFF),   // yellow
        KEY_N(CS, WakuColor6, 0x9900),   // green
        KEY_N(CS, WakuColor7, 0x99FF),   // orange
        KEY_N(CS, WakuColor8, 0xFF00FF), // magenta
        KEY_N(CS, WakuFontWhite1, 0),
        KEY_N(CS, WakuFontWhite2, 1),
        KEY_N(CS, WakuFontWhite3, 1),
        KEY_N(CS, WakuFontWhite4, 1),
        KEY_N(CS, WakuFontWhite5, 0),
        KEY_N(CS, WakuFontWhite6, 1),
        KEY_N(CS, WakuFontWhite7, 0),
        KEY_N(CS, WakuFontWhite8, 1),

        KEY_N(CI, FormMainTop, 0),
        KEY_N(CI, FormMainLeft, 0),
        KEY_N(CI, FormMainHeight, 740),
        KEY_N(CI, FormMainWidth, 1024),
        KEY_N(CI, FormMainMaximize, 1),
        KEY_N(CI, ChildFormMaximize, 0),
        KEY_N(CI, FormDenmaHeight, 0),
        KEY_N(CI, FormDenmaWidth, 0),
        KEY_N(CI, FormSeisekiHeight, 0),
        KEY_N(CI, FormSeisekiWidth, 0),
        KEY_N(CI, FormBakenNaviHeight, 0),
        KEY_N(CI, FormBakenNaviWidth, 0),
        KEY_N(CI, FormShushiKanriHeight, 0),
        KEY_N(CI, FormShushiKanriWidth, 0),

        KEY_N(CS, DenmaFukuImageVisible, 1),
        KEY_N(CS, DenmaTimerAuto, 0),
        KEY_N(CS, DenmaTimerAutoHun, 10),
        KEY_N(CS, WakuClickZorome, 1),
        KEY_N(CS, NaviHaibunType, 0),
        KEY_N(CS, NaviHaibunTanka, 0),
        KEY_N(CS, NaviHaibunTotalKingaku, 0),
        KEY_S(CS, NaviJokenTekichuRitsu, ""),
        KEY_S(CS, NaviJokenKitaichi, ""),
        KEY_S(CS, NaviJokenOdds, ""),
        KEY_S(CS, NaviJokenTekichuRitsu2, ""),
        KEY_S(CS, NaviJokenKitaichi2, ""),
        KEY_S(CS, NaviJokenOdds2, ""),
        KEY_N(CS, NaviJokenTekichuRitsuRange, 0),
        KEY_N(CS, NaviJokenKitaichiRange, 0),
        KEY_N(CS, NaviJokenOddsRange, 0),
        KEY_N(CS, NaviJokenHeikinTekichuRitsuEnabled, 0),
        KEY_S(CS, NaviJokenHeikinTekichuRitsuKeisu, ""),
        KEY_N(CS, NaviDefaultHaibunTekiyo, 0),
        KEY_N(CS, NaviDefaultHaibunType, 0),
        KEY_N(CS, NaviDefaultHaibunTanka, 0),
        KEY_N(CS, NaviDefaultHaibunTotalKingaku, 0),
        KEY_N(CS, NaviHaibunTekichuRitsuKubun, 2),
        KEY_S(CS, NaviNumber1, ""),
        KEY_S(CS, NaviNumber2, ""),
        KEY_N(CS, NaviJokenNumberRange, 0),

        KEY_N(CW, ColShushiKanriDetailUkeNo, 56),
        KEY_N(CW, ColShushiKanriDetailTime, 56),
        KEY_N(CW, ColShushiKanriDetailJomei, 56),
        KEY_N(CW, ColShushiKanriDetailRaceNo, 40),
        KEY_N(CW, ColShushiKanriDetailKaime, 178),
        KEY_N(CW, ColShushiKanriDetailTensu, 56),
        KEY_N(CW, ColShushiKanriDetailTanka, 56),
        KEY_N(CW, ColShushiKanriDetailKonyuKingaku, 82),
        KEY_N(CW, ColShushiKanriDetailTekichu, 56),
        KEY_N(CW, ColShushiKanriDetailHaraimodoshiKingaku, 82),
        KEY_N(CW, ColShushiKanriDetailHenkanKingaku, 82),
        KEY_N(CW, ColShushiKanriDetailBetShushi, 85),

        KEY_N(CS, ShushiKanriRaceHeight, 168),
        KEY_D(CS, LatestDate, LatestDate),

        KEY_N(IP, AutoZandakaKanri, 1),
        KEY_N(IP, IpatLatestKaishiKingaku, 0),
        KEY_N(IP, IpatLatestKonyuKingaku, 0),
        KEY_N(IP, IpatLatestHaraimodoshiKingaku, 0),
        KEY_N(IP, IpatLatestGendogaku, 0),
        KEY_N(IP, IpatLatestKonyuKanouKensu, 0),
        KEY_S(IP, IpatLatestUpdateTime, ""),
        KEY_D(IP, IpatLatestKanriDate, Yesterday),

        KEY_N(NR, NARLatestKaishiKingaku, 0),
        KEY_N(NR, NARLatestKonyuKingaku, 0),
        KEY_N(NR, NARLatestHaraimodoshiKingaku, 0),
        KEY_N(NR, NARLatestGendogaku, 0),
        KEY_N(NR, NARLatestKonyuKanouKensu, 0),
        KEY_S(NR, NARLatestUpdateTime, ""),
        KEY_D(NR, NARLatestKanriDate, Yesterday),

        KEY_S(WA, TweetIntentUrl, "https://twitter.com/intent/tweet"),
        KEY_S(WA, JRAUrl, "https://www.jra.go.jp/"),
        KEY_S(WA, JRAVANUrl, "https://jra-van.jp/"),
        KEY_S(WA, NARUrl, "https://www.keiba.go.jp/"),
        KEY_S(WA, NARVANUrl, "https://www.keiba.go.jp/members/chihou/"),
        KEY_S(WA, SupportUrl, "README.md"),
    };
    return keys;
}

#undef KEY_N
#undef KEY_S
#undef KEY_D

// A whole number as the file holds it: decimal with an optional sign, or hexadecimal
// after "$" or "0x". False when the text is not one, or lies outside 32 bits.
bool ParseNumber(const QString &text, qint64 *out) {
    QString t = text.trimmed();
    bool negative = false;
    // The sign comes off before the prefix is looked for, so "-$10" gives -16, while "$-10" fails
    // the digit test below.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // Ten digits are enough for 2147483648, the longest 32-bit decimal, and keep the 64-bit
    // conversion below far from overflow. Leading zeros count towards the ten, but the sign and
    // the prefix do not.
    if (t.isEmpty() || t.size() > 10)
        return false;
    for (QChar c : std::as_const(t)) {
        // isDigit also accepts digits of other scripts, so the 0x7F bound is what restricts the
        // text to ASCII. A second sign, as in "--5", is refused here too.
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 0x7F)
            return false;
    }
    bool ok = false;
    qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (negative)
        v = -v;
    // Hexadecimal up to 0xFFFFFFFF stands for the 32 bits of a negative number.
    if (base == 16 && !negative && v > std::numeric_limits<qint32>::max() && v <= 0xFFFFFFFFLL)
        v = static_cast<qint32>(static_cast<quint32>(v));
    // By now "$FFFFFFFF" has become -1 and passes, while the decimal 4294967295 is refused. The
    // caller's variable is written on success only.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *out = v;
    return true;
}

// Defaults that depend on the moment of loading, worked out once per Load and shared by the whole
// key loop.
struct Defaults {
    QString weekAgo;
    QString latestDate;
    QDate yesterday;
};

// The counterpart of the parsing in Load. Numbers are printed in decimal, so a colour typed into
// the file as $FFFFFF comes back from the next save as 16777215. The C locale keeps the user's
// regional settings from altering digits or separators in dates.
QString FieldText(const TConfig &c, const KeyDef &k) {
    return std::visit(
        [&](auto member) -> QString {
            using T = std::remove_cvref_t<decltype(c.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                return (c.*member) ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<T, QString>)
                return c.*member;
            else if constexpr (std::is_same_v<T, QDate>)
                return QLocale::c().toString(c.*member, kDateFormat);
            else
                return QString::number(c.*member);
        },
        k.field);
}

} // namespace

TConfig::TConfig() {
    AppDir = AppPaths::AppDir();
    DbDir = AppDir + QStringLiteral("/db/");
    TolvaSettingFile = AppDir + QStringLiteral("/tolvasetting.ini");
    // Fixed at construction, so a later Load reuses this stamp instead of computing a new one.
    // addMonths stops at the end of a shorter month: 31 March 2024 gives 29 February 2024.
    DefaultLatestDate = QLocale::c().toString(Clock::Now().addMonths(-1), kStampFormat);
}

TConfig::~TConfig() = default;

QString TConfig::IniFileName() const { return AppDir + QStringLiteral("/Hanarei.ini"); }

// A failure does not end the loading. After an unreadable file the key loop still gives the fields
// their values, and the account slots are still read from the registry.
void TConfig::Load() {
    TIniFile ini(IniFileName());
    QString error;
    // Cleared first, so that a repeated Load reports its own outcome. Only an unreadable file or
    // an out-of-range byte or word sets it again; unreadable lines, bad dates and text that is no
    // number are merely recorded through Complain.
    loadError_ = false;
    if (!ini.Load(&error)) {
        Complain(QStringLiteral("設定ファイルを読めません。既定値を使います"), error);
        loadError_ = true;
    } else if (!ini.UnreadableLines().isEmpty()) {
        // Such lines stay in the file as they are; the keys take their defaults.
        const QList<int> &lines = ini.UnreadableLines();
        QStringList numbers;
        // Keeps the message short: with 12 bad lines the detail gives the total 12, the first ten
        // line numbers and then ", ...".
        for (qsizetype i = 0; i < lines.size() && i < 10; ++i)
            numbers << QString::number(lines.at(i));
        const QString detail = QStringLiteral("%1: %2 行（%3%4）")
                                   .arg(IniFileName())
                                   .arg(lines.size())
                                   .arg(numbers.join(QStringLiteral(", ")), lines.size() > 10 ? QStringLiteral(", ...") : QString());
        if (ini.HasNoSettings())
            Complain(QStringLiteral("設定ファイルを設定として読めません。既定値を使います"), detail);
        else
            Complain(QStringLiteral("設定ファイルに設定として読めない行があります。その行はそのまま残します"), detail);
    }

    // The clock is read once, so the computed defaults agree even if loading runs past midnight.
    // Loading at 08:00:00 on 10 March 2024 gives the stamp 20240303080000 and the date 9 March.
    const QDateTime now = Clock::Now();
    const Defaults defaults{QLocale::c().toString(now.addDays(-7), kStampFormat), DefaultLatestDate,
                            now.date().addDays(-1)};
    ActiveIpatCodes.Clear();
    ActiveIpatSlot = 0;

    // A byte or word value that does not fit its field is a load error the user is shown;
    // the key still takes its default and the keys after it and the accounts still load.
    bool outOfRange = false;
    for (const KeyDef &k : Keys()) {
        const QString section = QString::fromLatin1(k.section);
        const QString key = QString::fromLatin1(k.key);
        const QString text = ini.ReadString(section, key);
        // For numbers and dates an empty value counts as absent: the default is used and no
        // problem is recorded.
        const bool present = ini.ValueExists(section, key) && !text.isEmpty();
        auto complain = [&](const QString &why) {
            Complain(QStringLiteral("設定ファイルのキー %1 の値が不正です（%2）。既定値を使います").arg(key, why),
                     QStringLiteral("[%1] %2=%3").arg(section, key, text));
        };
        // The lambda is compiled once for each type in Field, and T selects the branch. A return
        // inside it ends the work on this key only, not the loop.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                T &field = this->*member;
                if constexpr (std::is_same_v<T, QString>) {
                    const QString def = k.kind == Default::WeekAgo      ? defaults.weekAgo
                                        : k.kind == Default::LatestDate ? defaults.latestDate
                                                                        : QString::fromLatin1(k.text);
                    // Text differs from the other types here: a key that exists but is empty stays
                    // empty, so a user can blank out an address without the default coming back.
                    field = ini.ValueExists(section, key) ? text : def;
                } else if constexpr (std::is_same_v<T, QDate>) {
                    field = defaults.yesterday;
                    if (present) {
                        // A text that is no real date, such as 2024/2/30, yields an invalid QDate,
                        // and the field keeps the value set just above.
                        const QDate d = QDate::fromString(text, QStringLiteral("yyyy/M/d"));
                        if (d.isValid())
                            field = d;
                        else
                            complain(QStringLiteral("日付ではありません"));
                    }
                } else {
                    // The default goes in before any parsing, so each way out below that rejects
                    // the text leaves a usable value behind.
                    field = static_cast<T>(k.number);
                    if (!present)
                        return;
                    qint64 v = 0;
                    if (!ParseNumber(text, &v)) {
                        complain(QStringLiteral("数値ではありません"));
                    } else if constexpr (std::is_same_v<T, bool>) {
                        // Any non-zero number means true. A 2 in the file is accepted and becomes
                        // 1 at the next save.
                        field = v != 0;
                    } else if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
                        // Reached by the byte and word fields only, for example with 256 or -1 in
                        // a byte. ParseNumber has already refused what does not fit 32 bits, so an
                        // oversized int is reported as not being a number and does not set
                        // outOfRange.
                        complain(QStringLiteral("範囲外です"));
                        outOfRange = true;
                    } else {
                        field = static_cast<T>(v);
                    }
                }
            },
            k.field);
    }

    if (outOfRange)
        loadError_ = true;

    // Fewer than one day would delete today's logs and quick data at shut-down.
    if (LogHozonKikan < 1) {
        Complain(QStringLiteral("LogHozonKikan が 1 未満のため 1 として扱います"),
                 QStringLiteral("LogHozonKikan=%1").arg(LogHozonKikan));
        // The field itself is corrected, so the next save also writes 1 to the file.
        LogHozonKikan = 1;
    }
    if (SokuhoDataHozonKikan < 1) {
        Complain(QStringLiteral("SokuhoDataHozonKikan が 1 未満のため 1 として扱います"),
                 QStringLiteral("SokuhoDataHozonKikan=%1").arg(SokuhoDataHozonKikan));
        SokuhoDataHozonKikan = 1;
    }

    LoadIpatCode();
    LoadRakutenCode();
}

// Reports a failed load at most once. The flag is cleared before the box opens, so a further call,
// even one made while the box is still showing, returns false.
bool TConfig::ShowLoadError() {
    if (!loadError_)
        return false;
    loadError_ = false;
    MessageBox::Critical(nullptr, QStringLiteral("エラー"), QStringLiteral("SYSTEM-ERROR\r\n設定ファイル読込エラー"));
    return true;
}

// Adds nothing but the message box to SaveQuietly, which has already logged the reason by the time
// the box appears.
bool TConfig::Save() {
    QString error;
    const bool ok = SaveQuietly(&error);
    if (!ok)
        MessageBox::Critical(nullptr, QStringLiteral("エラー"), QStringLiteral("SYSTEM-ERROR\r\n設定ファイル書込エラー"));
    return ok;
}

// Reads the file again and then overlays the table's keys, which is how keys this program does not
// know survive a save. A known key edited on disk since Load is overwritten with the value in
// memory. The reason is filled in on failure only.
bool TConfig::SaveQuietly(QString *reason) {
    QString error;
    bool ok = false;
    {
        // The inner block ends the busy cursor before errors are handled, so it is gone when Save
        // shows its box.
        MessageBox::BusyCursor busy;
        TIniFile ini(IniFileName());
        // An unreadable file is left alone rather than replaced by one without its
        // unknown keys.
        if (ini.Load(&error)) {
            for (const KeyDef &k : Keys())
                ini.WriteString(QString::fromLatin1(k.section), QString::fromLatin1(k.key), FieldText(*this, k));
            ok = ini.Save(&error);
        }
    }
    if (!ok) {
        // Without an error log the failure would leave no trace for a caller that passes no
        // reason, hence the console warning.
        if (ErrorLog) {
            ErrorLog->WriteErrorNoDialog(kProblemCode, QStringLiteral("設定ファイル書込"),
                                         QStringLiteral("設定ファイルを書けません"), error);
            ErrorLog->Save(); // before the box
        } else {
            qWarning("settings not saved: %s", qPrintable(error));
        }
        if (reason)
            *reason = error;
    }
    return ok;
}

namespace {

// Returns the field itself, so the getter and the setter share one mapping and cannot drift apart.
// The comparison is case-sensitive, and an unknown spec gives null.
QString *JVStamp(TConfig &c, const QString &spec) {
    static const std::pair<const char *, QString TConfig::*> table[] = {
        {"TOKU", &TConfig::TOKU}, {"RACE", &TConfig::RACE}, {"DIFF", &TConfig::DIFF}, {"BLOD", &TConfig::BLOD},
        {"SLOP", &TConfig::SLOP}, {"YSCH", &TConfig::YSCH}, {"TCOV", &TConfig::TCOV}, {"RCOV", &TConfig::RCOV},
    };
    for (const auto &[name, member] : table) {
        if (spec == QLatin1String(name))
            return &(c.*member);
    }
    return nullptr;
}

// The same spec names as in JVStamp lead to separate fields here: "RACE" means RACENV, not RACE.
// The two families of stamps therefore advance independently.
QString *NVStamp(TConfig &c, const QString &spec) {
    static const std::pair<const char *, QString TConfig::*> table[] = {
        {"RACE", &TConfig::RACENV}, {"DIFF", &TConfig::DIFFNV}, {"YSCH", &TConfig::YSCHNV}};
    for (const auto &[name, member] : table) {
        if (spec == QLatin1String(name))
            return &(c.*member);
    }
    return nullptr;
}

// The items of one account value and whether it was stored plain. False with *error
// when a protected value cannot be opened.
bool ReadAccount(const QString &name, QStringList *items, bool *plain, QString *error) {
    const QString stored = Registry::ReadString(name);
    QString text;
    // On failure the list is emptied and the plain flag is left untouched. An empty stored value
    // does not count as plain, so a slot that was never filled is not rewritten by LoadSlots.
    if (!UserProtect::Unprotect(stored, &text, error)) {
        items->clear();
        return false;
    }
    *plain = !stored.isEmpty() && !UserProtect::IsProtected(stored);
    *items = CommaText::Split(text);
    return true;
}

} // namespace

// The cast only lets a const method share the lookup; nothing is changed through the pointer. An
// unknown spec gives an empty string.
QString TConfig::GetJVLastTimestamp(const QString &spec) const {
    const QString *stamp = JVStamp(const_cast<TConfig &>(*this), spec);
    return stamp ? *stamp : QString();
}

// Changes memory only, so the stamp reaches the file with the next save. An unknown spec is
// ignored without notice.
void TConfig::SetJVLastTimestamp(const QString &spec, const QString &stamp) {
    if (QString *field = JVStamp(*this, spec))
        *field = stamp;
}

QString TConfig::GetNVLastTimestamp(const QString &spec) const {
    const QString *stamp = NVStamp(const_cast<TConfig &>(*this), spec);
    return stamp ? *stamp : QString();
}

void TConfig::SetNVLastTimestamp(const QString &spec, const QString &stamp) {
    if (QString *field = NVStamp(*this, spec))
        *field = stamp;
}

// A value that cannot be opened comes back as an empty list, with the cause left to the error
// text. Unlike LoadSlots, this does not convert a plain value to a protected one.
QStringList TConfig::ReadAccountValue(const QString &name, QString *error) {
    QStringList items;
    bool plain = false;
    ReadAccount(name, &items, &plain, error);
    return items;
}

// If protecting fails, the registry write is not attempted, so the codes are never stored in the
// clear as a fallback. The slots in memory keep their old contents until the matching load method
// runs again.
bool TConfig::WriteAccountValue(const QString &name, const QStringList &items, QString *error) {
    QString stored;
    return UserProtect::Protect(CommaText::Join(items), &stored, error) && Registry::WriteString(name, stored, error);
}

// Shared by both kinds of account: the prefix IPATCODE reads the values IPATCODE1 to IPATCODE5.
// The callback gets null for a value that cannot be opened, and is not called at all for one with
// too few items or when the registry cannot be read. Callers must therefore empty their slots
// beforehand.
void TConfig::LoadSlots(const QString &prefix, int minItems,
                        const std::function<void(int n, const QStringList *items)> &apply) {
    QString error;
    if (!Registry::Readable(&error)) {
        Complain(QStringLiteral("口座情報を読めません"), error);
        return;
    }
    // No key simply means no accounts, so nothing is reported. The readability test comes first so
    // that a registry failure is not mistaken for this case.
    if (!Registry::KeyExists())
        return;
    for (int n = 1; n <= 5; ++n) {
        const QString name = prefix + QString::number(n);
        QStringList items;
        bool plain = false;
        if (!ReadAccount(name, &items, &plain, &error)) {
            Complain(QStringLiteral("口座情報 %1 を復号できません。この口座は空として扱います").arg(name), error);
            apply(n, nullptr);
            // One damaged account must not hide the remaining ones.
            continue;
        }
        if (plain) {
            // An older installation stored it in the clear: store it protected from now on.
            QString stored;
            // The raw text is protected as it stands rather than rebuilt from the split items, so
            // the conversion cannot alter it. If it fails, the value stays as it was and its items
            // are still applied below.
            if (!UserProtect::Protect(Registry::ReadString(name), &stored, &error) ||
                !Registry::WriteString(name, stored, &error))
                Complain(QStringLiteral("口座情報 %1 を保護して保存できません").arg(name), error);
        }
        // A value with too few items leaves its slot empty.
        if (items.size() >= minItems)
            apply(n, &items);
    }
}

// Item 0 is "1" for the active account, item 1 is the label and items 2 to 5 are the codes. Slot 0
// means that no account is active. PassedIpatCodes is left alone, because IsIpatCodeChanged needs
// the earlier codes to compare with.
void TConfig::LoadIpatCode() {
    ActiveIpatCodes.Clear();
    ActiveIpatSlot = 0;
    // A slot deleted or shortened since the last reading must not keep its old codes.
    IpatSlots.fill(TIpatSlot());
    LoadSlots(QStringLiteral("IPATCODE"), 6, [this](int n, const QStringList *items) {
        TIpatSlot &slot = IpatSlots[static_cast<size_t>(n - 1)];
        if (!items) {
            slot = TIpatSlot();
            return;
        }
        const TIpatCodes codes{items->at(2), items->at(3), items->at(4), items->at(5)};
        // Slots arrive in rising order, so if several are marked active, the highest-numbered one
        // wins.
        if (items->at(0) == QLatin1String("1")) {
            ActiveIpatCodes = codes;
            ActiveIpatSlot = static_cast<quint8>(n);
        }
        slot.Label = items->at(1);
        slot.Codes = codes;
    });
}

// Works like LoadIpatCode with one code fewer, hence the minimum of five items. RakutenLoginCodes
// is not touched, so an open login can still be compared with the newly read account.
void TConfig::LoadRakutenCode() {
    ActiveRakutenCodes.Clear();
    ActiveRakutenSlot = 0;
    RakutenSlots.fill(TRakutenSlot());
    LoadSlots(QStringLiteral("RAKUTENCODE"), 5, [this](int n, const QStringList *items) {
        TRakutenSlot &slot = RakutenSlots[static_cast<size_t>(n - 1)];
        if (!items) {
            slot = TRakutenSlot();
            return;
        }
        const TRakutenCodes codes{items->at(2), items->at(3), items->at(4)};
        if (items->at(0) == QLatin1String("1")) {
            ActiveRakutenCodes = codes;
            ActiveRakutenSlot = static_cast<quint8>(n);
        }
        slot.Label = items->at(1);
        slot.Codes = codes;
    });
}

// More than a query: on a change it deletes the session file and records the new codes, so asking
// again returns false. Call it only where the handover really follows.
bool TConfig::IsIpatCodeChanged() {
    if (ActiveIpatCodes == PassedIpatCodes)
        return false;
    // The bridge's cached session belongs to the account handed over before.
    const QFileInfo cache(TolvaSettingFile);
    // exists() follows links and is false for one whose target is gone, so the link test is needed
    // for that leftover to be removed too.
    if (cache.exists() || cache.isSymLink()) {
        QFile file(TolvaSettingFile);
        if (!file.remove())
            throw TSessionCacheError(
                QStringLiteral("%1 を削除できません: %2").arg(TolvaSettingFile, file.errorString()).toStdString());
    }
    // Recorded only after the file is gone. If the removal throws, the codes still differ and the
    // next call tries again.
    PassedIpatCodes = ActiveIpatCodes;
    return true;
}

// Unlike IsIpatCodeChanged this has no side effects. Without an open login there is nothing to be
// out of step with, so the answer is false.
bool TConfig::IsRakutenCodeChanged() const {
    if (!RakutenLoginOpen)
        return false;
    return !(ActiveRakutenCodes == RakutenLoginCodes);
}

// Overflow throws with all fields unchanged. A false result means something else: the new figures
// are in memory, but the file could not be written.
bool TConfig::UpdateNARLatest(int bought, int limit, int count, QString *saveError) {
    const QDateTime now = Clock::Now();
    const QDate today = now.date();
    auto checked = [](qint64 v) {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw std::overflow_error("local-racing balance figure out of range");
        return static_cast<int>(v);
    };
    // Every figure is computed before any is changed, so an overflow changes nothing.
    const int konyu = checked(today == NARLatestKanriDate ? qint64(NARLatestKonyuKingaku) + bought : qint64(bought));
    // Payout is what the balance shows beyond the start amount less purchases: a limit of 8000, a
    // start of 10000 and 3500 bought give 1500. The start amount is only read here. Widening the
    // first operand keeps the whole sum in 64 bits until it is checked.
    const int harai = checked(qint64(limit) - NARLatestKaishiKingaku + konyu);
    NARLatestKonyuKingaku = konyu;
    NARLatestGendogaku = limit;
    NARLatestHaraimodoshiKingaku = harai;
    NARLatestKonyuKanouKensu = count;
    NARLatestUpdateTime = QLocale::c().toString(now, QStringLiteral("MM/dd HH:mm"));
    NARLatestKanriDate = today;
    return SaveQuietly(saveError);
}

// Frames count from 1 to 8, and a number outside that throws instead of picking a colour. With the
// default settings frame 2 has a black background and gets white text.
int TConfig::GetWakuFontColor(int frame) const {
    const bool white[8] = {WakuFontWhite1, WakuFontWhite2, WakuFontWhite3, WakuFontWhite4,
                           WakuFontWhite5, WakuFontWhite6, WakuFontWhite7, WakuFontWhite8};
    if (frame < 1 || frame > 8)
        throw std::out_of_range("frame number out of range");
    return white[frame - 1] ? 0xFFFFFF : 0;
}

// The value keeps the byte order of the table, with blue highest, so code expecting red first must
// swap it. The default for frame 7, 0x99FF, is red 0xFF, green 0x99 and blue 0. Frames outside 1
// to 8 throw.
int TConfig::GetWakuColor(int frame) const {
    const int colour[8] = {WakuColor1, WakuColor2, WakuColor3, WakuColor4,
                           WakuColor5, WakuColor6, WakuColor7, WakuColor8};
    if (frame < 1 || frame > 8)
        throw std::out_of_range("frame number out of range");
    return colour[frame - 1];
}

// Load already raises the field to 1, but the field can be set afterwards, so the floor is applied
// again on reading: 0 or -3 gives 1 day.
int TConfig::LogKeepDays() const { return LogHozonKikan < 1 ? 1 : LogHozonKikan; }
int TConfig::SokuhoKeepDays() const { return SokuhoDataHozonKikan < 1 ? 1 : SokuhoDataHozonKikan; }

// The swap empties the stored list, so a problem is handed out once only.
QList<TConfigProblem> TConfig::TakeProblems() {
    QList<TConfigProblem> out;
    out.swap(problems_);
    return out;
}

// Shows no box itself. Entries queued before the error log existed are not moved into it later;
// they stay in the list until TakeProblems is called.
void TConfig::Complain(const QString &message, const QString &detail) {
    if (ErrorLog)
        ErrorLog->WriteErrorNoDialog(kProblemCode, QStringLiteral("設定ファイル読込"), message, detail);
    else
        problems_ << TConfigProblem{message, detail};
}
