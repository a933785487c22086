#pragma once
// The program's one settings object: every key of Hanarei.ini, the last-read time stamp
// of each data specification, the IPAT and Rakuten account slots kept (protected) in the
// user's registry area, and the run-time state that the import, the desk and the voting
// paths share. Only the UI thread touches it.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <stdexcept>

// The four codes of an IPAT account.
struct TIpatCodes {
    QString InetId;
    QString KanyushaNo; // subscriber number
    QString AnshoNo;    // PIN
    QString ParsNo;     // P-ARS number

    bool IsEmpty() const { return InetId.isEmpty() && KanyushaNo.isEmpty() && AnshoNo.isEmpty() && ParsNo.isEmpty(); }
    void Clear() { *this = TIpatCodes(); }
    bool operator==(const TIpatCodes &) const = default;
};

struct TIpatSlot {
    QString Label;
    TIpatCodes Codes;
};

// The three codes of a Rakuten account.
struct TRakutenCodes {
    QString UserId;
    QString Password;
    QString AnshoNo; // PIN

    bool IsEmpty() const { return UserId.isEmpty() && Password.isEmpty() && AnshoNo.isEmpty(); }
    void Clear() { *this = TRakutenCodes(); }
    bool operator==(const TRakutenCodes &) const = default;
};

struct TRakutenSlot {
    QString Label;
    TRakutenCodes Codes;
};

// Thrown by IsIpatCodeChanged when the betting bridge's session cache of the previous
// account could not be deleted: the bridge must not be called, or it could reuse the
// other account's session. The text names the file only.
class TSessionCacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A complaint of the settings load, kept until the error log takes it (the log does not
// exist yet while the settings load). Never carries a code, PIN or password.
struct TConfigProblem {
    QString Message;
    QString Detail;
};

class TConfig {
public:
    // Sets the folders and DefaultLatestDate; every flag false, every number 0, every
    // other text empty.
    TConfig();
    ~TConfig();
    TConfig(const TConfig &) = delete;
    TConfig &operator=(const TConfig &) = delete;

    // Component state (run time only).
    bool JVLinkInstalled = false;
    bool NVLinkInstalled = false;
    bool JVDataUsable = false;
    bool NVDataUsable = false;
    bool JVMaintenance = false;

    // Folders, set at creation: AppDir without a trailing separator, DbDir with one.
    QString AppDir;
    QString TolvaSettingFile; // AppDir + "/tolvasetting.ini"
    QString DbDir;            // AppDir + "/db/"

    // Last-read time stamps "yyyyMMddHHmmss" (section CurrentInformation).
    QString TOKU, RACE, DIFF, BLOD, SLOP, YSCH, TCOV, RCOV;
    QString RACENV, DIFFNV, YSCHNV;

    // Once-a-day markers "yyyyMMdd" (run time only).
    QString RaceInfoFetchDay1, RaceInfoFetchDay2, RaceInfoFetchDay3;
    QString NVMasterImportDay;
    QString JVMasterImportDay;

    // Last component errors (run time only).
    int JVErrorCode = 0;
    int NVErrorCode = 0;
    QString JVErrorMessage;
    QString NVErrorMessage;

    // Settings.
    int ExplainTypeItemIndex = 0;
    int NarDataUse = 0;
    int FormMainTop = 0;
    int FormMainLeft = 0;
    int FormMainHeight = 0;
    int FormMainWidth = 0;
    bool FormMainMaximize = false;
    bool ChildFormMaximize = false;
    int FormDenmaHeight = 0;
    int FormDenmaWidth = 0;
    int FormSeisekiHeight = 0;
    int FormSeisekiWidth = 0;
    int FormBakenNaviHeight = 0;
    int FormBakenNaviWidth = 0;
    int FormShushiKanriHeight = 0;
    int FormShushiKanriWidth = 0;
    bool LogOutput = false;
    bool AutoDelete = false;
    int LogHozonKikan = 0;        // at least 1 after Load
    int SokuhoDataHozonKikan = 0; // at least 1 after Load
    int MemoryWinCount = 0;
    // Seconds that a data component's download may take before the import gives it up
    // (download failed); below 1 counts as the default.
    int DownloadWaitLimit = 0;

    bool RecountRequired = false; // run time only

    // Race-card filter.
    bool SeisekiKSHonShoritsuCheck = false;
    bool SeisekiKSHonFukuritsuCheck = false;
    bool SeisekiKSRuiShoritsuCheck = false;
    bool SeisekiKSRuiFukuritsuCheck = false;
    bool SeisekiCHHonShoritsuCheck = false;
    bool SeisekiCHHonFukuritsuCheck = false;
    bool SeisekiCHRuiShoritsuCheck = false;
    bool SeisekiCHRuiFukuritsuCheck = false;
    QString SeisekiKSHonShoritsu;
    QString SeisekiKSHonFukuritsu;
    QString SeisekiKSRuiShoritsu;
    QString SeisekiKSRuiFukuritsu;
    QString SeisekiCHHonShoritsu;
    QString SeisekiCHHonFukuritsu;
    QString SeisekiCHRuiShoritsu;
    QString SeisekiCHRuiFukuritsu;

    // Section CustomSetting. Colours are platform colour values: blue, green, red bytes
    // from high to low (0xFF is red, 0xFF0000 blue).
    int WakuColor1 = 0, WakuColor2 = 0, WakuColor3 = 0, WakuColor4 = 0;
    int WakuColor5 = 0, WakuColor6 = 0, WakuColor7 = 0, WakuColor8 = 0;
    bool WakuFontWhite1 = false, WakuFontWhite2 = false, WakuFontWhite3 = false, WakuFontWhite4 = false;
    bool WakuFontWhite5 = false, WakuFontWhite6 = false, WakuFontWhite7 = false, WakuFontWhite8 = false;
    bool DenmaFukuImageVisible = false;
    bool DenmaTimerAuto = false;
    quint8 DenmaTimerAutoHun = 0;
    bool WakuClickZorome = false;
    quint8 NaviHaibunType = 0;
    int NaviHaibunTanka = 0;
    int NaviHaibunTotalKingaku = 0;
    QString NaviJokenTekichuRitsu;
    QString NaviJokenKitaichi;
    QString NaviJokenOdds;
    QString NaviJokenTekichuRitsu2;
    QString NaviJokenKitaichi2;
    QString NaviJokenOdds2;
    bool NaviJokenTekichuRitsuRange = false;
    bool NaviJokenKitaichiRange = false;
    bool NaviJokenOddsRange = false;
    bool NaviJokenHeikinTekichuRitsuEnabled = false;
    QString NaviJokenHeikinTekichuRitsuKeisu;
    bool NaviDefaultHaibunTekiyo = false;
    quint8 NaviDefaultHaibunType = 0;
    int NaviDefaultHaibunTanka = 0;
    int NaviDefaultHaibunTotalKingaku = 0;
    quint8 NaviHaibunTekichuRitsuKubun = 0;
    QString NaviNumber1;
    QString NaviNumber2;
    bool NaviJokenNumberRange = false;

    // Balance figures (sections Ipat and NAR).
    bool AutoZandakaKanri = false;
    int IpatLatestKaishiKingaku = 0;
    int IpatLatestKonyuKingaku = 0;
    int IpatLatestHaraimodoshiKingaku = 0;
    int IpatLatestGendogaku = 0;
    int IpatLatestKonyuKanouKensu = 0;
    QString IpatLatestUpdateTime;
    QDate IpatLatestKanriDate;
    int NARLatestKaishiKingaku = 0;
    int NARLatestKonyuKingaku = 0;
    int NARLatestHaraimodoshiKingaku = 0;
    int NARLatestGendogaku = 0;
    int NARLatestKonyuKanouKensu = 0;
    QString NARLatestUpdateTime;
    QDate NARLatestKanriDate;

    // Account state (run time; slots from the registry). Index 0 holds slot 1.
    TIpatCodes PassedIpatCodes; // last handed to the betting bridge in this run
    std::array<TIpatSlot, 5> IpatSlots;
    TIpatCodes ActiveIpatCodes;
    quint8 ActiveIpatSlot = 0; // 1 to 5, 0 for none
    TRakutenCodes RakutenLoginCodes;
    bool RakutenLoginOpen = false;
    std::array<TRakutenSlot, 5> RakutenSlots;
    TRakutenCodes ActiveRakutenCodes;
    quint8 ActiveRakutenSlot = 0;

    // Section ColWidths (betting history).
    quint16 ColShushiKanriDetailUkeNo = 0;
    quint16 ColShushiKanriDetailTime = 0;
    quint16 ColShushiKanriDetailJomei = 0;
    quint16 ColShushiKanriDetailRaceNo = 0;
    quint16 ColShushiKanriDetailKaime = 0;
    quint16 ColShushiKanriDetailTensu = 0;
    quint16 ColShushiKanriDetailTanka = 0;
    quint16 ColShushiKanriDetailKonyuKingaku = 0;
    quint16 ColShushiKanriDetailTekichu = 0;
    quint16 ColShushiKanriDetailHaraimodoshiKingaku = 0;
    quint16 ColShushiKanriDetailHenkanKingaku = 0;
    quint16 ColShushiKanriDetailBetShushi = 0;
    quint16 ShushiKanriRaceHeight = 0;

    // Section WebAddress: the social network's tweet-intent page (takes the post in the
    // query key "text").
    QString TweetIntentUrl;
    // The main window's web-address commands: the JRA's site, the JRA data service's site,
    // local racing's site, the local-racing data page ("/members/chihou/") and the support
    // page (a name without scheme is a file in the application folder).
    QString JRAUrl;
    QString JRAVANUrl;
    QString NARUrl;
    QString NARVANUrl;
    QString SupportUrl;

    QString DefaultLatestDate; // creation time minus one month, "yyyyMMddHHmmss"
    QString LatestDate;

    // Reads Hanarei.ini (a missing file gives every default) and then the registry
    // slots, whatever happened to the file. A value that does not read as its form, or
    // does not fit its field, takes the key's default and is reported to the error log;
    // an unreadable file, and a byte or word value that does not fit its field, are also
    // load errors the user is shown, by ShowLoadError once the error log holds the
    // complaints. Never throws.
    void Load();
    // Shows "SYSTEM-ERROR" / "設定ファイル読込エラー" once when the last Load found a load
    // error; true when it did.
    bool ShowLoadError();
    // Writes every key, atomically. False after showing "SYSTEM-ERROR" /
    // "設定ファイル書込エラー". Never throws.
    bool Save();
    // The same without the box (the error entry is written without its dialog): for a
    // save inside a vote, whose summary tells the user. False with the reason in *reason.
    bool SaveQuietly(QString *reason = nullptr);
    QString IniFileName() const; // AppDir + "/Hanarei.ini"

    // Time stamps by data specification name; an unknown name reads empty and is not set.
    QString GetJVLastTimestamp(const QString &spec) const;
    void SetJVLastTimestamp(const QString &spec, const QString &stamp);
    QString GetNVLastTimestamp(const QString &spec) const; // RACE, DIFF, YSCH
    void SetNVLastTimestamp(const QString &spec, const QString &stamp);

    // Read the five slots from the registry (values IPATCODE1..5, RAKUTENCODE1..5). Every
    // slot is emptied first; a missing value, one with too few items and one that cannot
    // be decrypted leave an empty slot; a plain (older) value is written back protected. The highest slot marked "1"
    // is the active one.
    void LoadIpatCode();
    void LoadRakutenCode();

    // Before each call into the betting bridge: true when the active IPAT codes differ
    // from those last handed over; the bridge's session cache is then deleted and the
    // active codes recorded. Throws TSessionCacheError (codes not recorded) when the cache
    // cannot be deleted.
    bool IsIpatCodeChanged();
    // True when a Rakuten login is open with codes other than the active ones.
    bool IsRakutenCodeChanged() const;

    // After a Rakuten vote's bets are logged: adds to today's amount bought, sets limit,
    // paid back, count, update time and day, then saves without a box (SaveQuietly; false
    // with *saveError when the file could not be written). Throws std::overflow_error when a
    // sum overflows.
    bool UpdateNARLatest(int bought, int limit, int count, QString *saveError = nullptr);

    // 0xFFFFFF (white) or 0 (black) for frame 1 to 8; std::out_of_range otherwise.
    int GetWakuFontColor(int frame) const;
    // The background colour value of frame 1 to 8; std::out_of_range otherwise.
    int GetWakuColor(int frame) const;

    // Retention days for the shut-down purge: never below 1 (0 or less would delete
    // today's files).
    int LogKeepDays() const;
    int SokuhoKeepDays() const;

    // The registry's account values, for the account dialogs. Read: the comma-text items
    // of the value, decrypted (empty when absent; *error set and empty on a value that
    // cannot be decrypted). Write: stored protected; false with *error on failure.
    static QStringList ReadAccountValue(const QString &name, QString *error = nullptr);
    static bool WriteAccountValue(const QString &name, const QStringList &items, QString *error = nullptr);

    // Complaints of the last Load not yet handed to the error log; the error log takes
    // them when it is created. Later complaints go to the error log directly.
    QList<TConfigProblem> TakeProblems();

private:
    void Complain(const QString &message, const QString &detail);
    // Reads the five values prefix1..prefix5; apply gets the items of each value with at
    // least minItems items, or null for one that cannot be decrypted.
    void LoadSlots(const QString &prefix, int minItems,
                   const std::function<void(int n, const QStringList *items)> &apply);

    QList<TConfigProblem> problems_;
    bool loadError_ = false;
};

extern TConfig *Config;
