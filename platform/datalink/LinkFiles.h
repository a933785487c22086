#pragma once
// The folder of a data-component stand-in (JV-Link or NV-Link) and its files. This layout
// is a contract: the sample-day generator writes it, the file-backed component reads it.
//
// Root: $HANAREI_JVLINK_DIR / $HANAREI_NVLINK_DIR, default <AppDir>/components/jvlink and
// <AppDir>/components/nvlink. The component counts as installed when <root>/link.ini exists.
//
//   <root>/link.ini                                   settings (below); may be empty
//   <root>/stored/<SPEC>/<yyyymmddhhnnss>_<name>.txt  one component file of a stored data
//                                                     specification ("RCOV", "DIFF", ...)
//   <root>/stored/<SPEC>/downloaded.lst               names of the files already local
//   <root>/rt/<SPEC>/<key>.txt                        the records of one real-time request
//                                                     ("0B15/20240602.txt", "0B30/202406020503.txt")
//   <root>/silks/<HEX>.bmp                            silks picture of a colour text (optional)
//   <root>/rakuten/accounts.ini, balance.ini, votes.log   NV-Link only (below)
//
// Component files (stored and real-time): raw CP932 records, one per line, each line ending
// in CR LF (a bare LF is accepted too). A record is served with its CR LF, so its length is
// the record type's length. Empty lines are skipped. <SPEC> is four characters A-Z / 0-9;
// <key> is 1 to 32 characters A-Z / a-z / 0-9; <name> is any text without "/". Files whose
// names do not match "<14 digits>_<name>.txt" are ignored.
//
// An open selects the files of the data specification whose time stamp (the 14 digits) is later
// than the from-time, in the order of stamp, then name. The newest stamp is the open's
// last-file time stamp. Each selected file not named in downloaded.lst counts as a download;
// when its download completes the component appends its name to downloaded.lst.
// downloaded.lst: one file name per line (the full "<stamp>_<name>.txt"), CR LF or LF.
//
// Sizes: FileDataSize is the size in bytes of the file just ended or skipped; TotalDataSize
// is the sum of the selected files' sizes in thousands of bytes, rounded up (the import
// shows the sum of FileDataSize / 1000 against it).
//
// ---------------------------------------------------------------------------------------
// link.ini (ASCII or CP932; CR LF or LF; ";" or "#" starts a comment line; section and key
// names ignore letter case). Every key is optional; an empty file means all defaults.
//
//   [link]
//   version=0420        ComponentVersion, four digits (default "0420")
//
//   [download]
//   step=0              files completed per QueryDownloadedCount call; 0 (default) means
//                       every download is complete at once when the open returns
//
//   [faults]
//   ; <Operation>[:<filter>][@<n>] = <code> | throw
//   JVOpen:RCOV@1 = -504     the first JVOpen of "RCOV" answers -504 (maintenance)
//   JVRead@3 = -403          the third JVRead answers -403
//   NVRTOpen:0B15 = -1       every NVRTOpen of "0B15" answers -1
//   NVRead:DIFF@2 = -3       the second NVRead in a "DIFF" session answers -3
//   Vote@2 = throw           the second Vote throws (a failed component call)
//
//   Operation: the component's own names: JVInit JVOpen JVRTOpen JVRead JVClose (NV-Link:
//   NVInit NVOpen NVRTOpen NVRead NVClose), QueryDownloadedCount, SkipFile,
//   ShowPropertyDialog, SaveFukuBitmap, and on NV-Link Login, Logout, Vote, Deposit.
//   Filter (optional): JVOpen: the data specification; JVRTOpen: the data specification or
//   the key; JVRead, SkipFile, QueryDownloadedCount, JVClose: the data specification or key
//   of the open session; Login: the user id; Logout, Vote, Deposit: the logged-in user id.
//   @n (optional): the n-th call that matches operation and filter, counted from the
//   creation of the component, 1-based; without @n every matching call.
//   A matching call answers the code instead of doing its work (nothing else changes; an
//   open answered this way opens nothing), or throws LinkError. When several lines match,
//   the first in the file wins (every line's counter still advances).
//
// ---------------------------------------------------------------------------------------
// Rakuten betting (NV-Link only), <root>/rakuten/:
//
//   accounts.ini        one section per user id (exact case), read only:
//                         [user01]
//                         password=sha256:<64 hex digits>   (or the plain text; the hashed
//                         pin=sha256:<64 hex digits>         form is SHA-256 of the UTF-8 text)
//   balance.ini         one section per user id, rewritten (atomically) by Vote and Deposit:
//                         [user01]
//                         limit=10000     purchase limit in yen still available (default 0)
//                         count=1000      bet lines still purchasable (default 1000)
//                         deposit=10000   yen that the deposit window offers (default 10000)
//   votes.log           appended by Vote, one line per accepted bet line, CR LF:
//                         <yyyymmddhhnnss>,<user id>,<the 90-character bet line>
//
//   The stand-in writes no password and no PIN anywhere.
//
//   Login(id, password): 0 logged in; -202 a login is already open; -301 unknown id or
//     wrong password (also an empty one).
//   Logout(): 0 the login was ended; -1 none was open.
//   Vote(pin, text, flag, amount, count, limit, marks):
//     -10100 not logged in; -10300 wrong PIN; -10400 bad bet text (empty, not a multiple of
//     90 characters, more than 50 lines, a character that is not ASCII); -10810 a bet line
//     names a race whose post time (from the race records of rt/0B15, PostTimes.h) is not
//     later than the clock: sales have closed, nothing of the batch is bought, every mark
//     "1" (a race without a record is not judged); -10500 the vote
//     log could not be written (nothing bought). Otherwise every line is judged in order:
//     placed ("0") when it is 90 digits, starts with "0", has a stake (positions 84-88,
//     units of 100 yen) above 0, the stake fits in the limit and the count is above 0;
//     refused ("1") otherwise. Placed lines lower the limit and the count and are appended
//     to votes.log. Result 0 when a line was placed, -10800 when none was (amount 0).
//     Out: amount = yen placed, count and limit = what remains, marks = one character
//     per line. The flag is not looked at.
//   Deposit(): shows the service's deposit window (amount, PIN; RakutenDepositHook.h) and
//     tells the user the outcome in a message box: -10100 not logged in; -10200 cancelled
//     or no window (nothing changes); -10300 wrong PIN; -10400 the amount is not 1 to
//     1,000,000 yen; -10500 balance.ini could not be written; else limit += amount, 0.
//
// ---------------------------------------------------------------------------------------
// Call-order and fault codes of both components (the component's own codes):
//   -1 no data (an open: no file newer than the from-time, or no real-time file; a read:
//      the file ended); -3 the file to read is still downloading (download step > 0);
//   -101 empty software identifier; -102 identifier over 64 bytes;
//   -111 bad data specification; -112 bad from-time (not 14 digits); -114 bad key;
//   -115 bad option (not 1 to 4); -201 not initialised; -202 an open is not closed;
//   -203 not opened; -401 the silks picture could not be written; -503 a component
//   file vanished after the open. Everything else comes from the fault script.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace LinkFiles {

// Environment variables of the two roots.
constexpr const char *kJVLinkDirVariable = "HANAREI_JVLINK_DIR";
constexpr const char *kNVLinkDirVariable = "HANAREI_NVLINK_DIR";

// The root of a component: the environment variable when set, else the default below
// <AppDir>/components ("jvlink" or "nvlink").
QString RootDir(const char *variable, const QString &defaultName);
QString JVLinkRoot();
QString NVLinkRoot();

// True when the root holds link.ini.
bool IsInstalled(const QString &root);

// A minimal ini model (sections in file order, keys lower-cased, values trimmed).
class TLinkIni {
public:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> values; // lower-cased key, value
    };
    // Missing or unreadable file: empty model, *ok false.
    static TLinkIni Load(const QString &path, bool *ok = nullptr);
    static TLinkIni Parse(const QByteArray &bytes);

    // Section names compare without letter case unless exact is set.
    QString Value(const QString &section, const QString &key, const QString &def = QString(),
                  bool exact = false) const;
    bool HasSection(const QString &section, bool exact = false) const;
    void SetValue(const QString &section, const QString &key, const QString &value, bool exact = false);
    const QList<Section> &Sections() const { return sections_; }
    // The model as CP932 text with CR LF, saved atomically.
    QByteArray Serialize() const;
    bool Save(const QString &path) const;

private:
    Section *Find(const QString &section, bool exact);
    const Section *Find(const QString &section, bool exact) const;
    QList<Section> sections_;
};

// One line of the [faults] section.
struct TFaultRule {
    QString operation;
    QString filter;     // empty: any
    int nth = 0;        // 0: every matching call
    bool raise = false; // throw LinkError instead of answering code
    int code = 0;
    int seen = 0;       // matching calls so far
};

// Parses "<Operation>[:<filter>][@<n>]" and "<code>|throw"; nullopt for a malformed line.
std::optional<TFaultRule> ParseFaultRule(const QString &key, const QString &value);

// Settings of link.ini.
struct TLinkSettings {
    QString version = QStringLiteral("0420");
    int downloadStep = 0;
    QList<TFaultRule> faults;
    QStringList problems; // malformed lines, kept for the property dialog
};
TLinkSettings ReadSettings(const QString &root);

// A small 24-bit BMP drawn from a silks colour text (the same text gives the same picture).
QByteArray MakeSilksBitmap(const QByteArray &colour);

// The hex name of a colour text's picture in <root>/silks ("<HEX>.bmp", upper case).
QString SilksFileName(const QByteArray &colour);

// True for a four-character data specification of A-Z and 0-9.
bool IsValidSpec(const QString &spec);
// True for a real-time key of 1 to 32 characters A-Z, a-z, 0-9.
bool IsValidKey(const QString &key);

// Splits component-file bytes into records, each ending in CR LF; empty lines skipped.
QList<QByteArray> SplitRecords(const QByteArray &bytes);

} // namespace LinkFiles
