#pragma once
// The two account dialogs apart from their widgets: the rows as the dialogs show them, read
// from and written to the registry values IPATCODE1..5 / RAKUTENCODE1..5 (comma text,
// stored protected), and the checks of the OK button.
//
// Storing writes all five values first and makes the accounts active (TConfig::LoadIpatCode /
// LoadRakutenCode) only when every value was stored; a failed store puts back the values that
// were there before and leaves the active codes as they were. Error texts name the registry
// value and the reason only, never a code.
#include <QString>
#include <array>

class TConfig;

struct TIpatRow {
    bool Use = false;
    QString Name;
    QString InetId;     // 8 characters
    QString KanyushaNo; // 8
    QString AnshoNo;    // 4
    QString ParsNo;     // 4
};

struct TRakutenRow {
    bool Use = false;
    QString Name;
    QString UserId;   // at least 6 characters
    QString Password; // at least 6
    QString AnshoNo;  // 4
};

using TIpatRows = std::array<TIpatRow, 5>;
using TRakutenRows = std::array<TRakutenRow, 5>;

// What the OK button found.
struct TNinshoCheck {
    enum class Kind {
        Ok,             // store; Selected is the row in use, or -1 (none, confirmed)
        Error,          // error box with Message; focus on Row's Field when Field >= 0
        AskNoneSelected // ask "使用する口座が選択されていませんが終了しますか？"
    };
    Kind Result = Kind::Ok;
    QString Message;
    int Row = -1;      // 0-based
    int Field = -1;    // 0-based code field: IPAT INET-ID, subscriber, PIN, P-ARS; Rakuten id, password, PIN
    int Selected = -1; // 0-based
};

namespace NinshoCode {

// Length of a text as the dialogs count it: bytes of its Shift-JIS form.
int ByteLength(const QString &text);

// The rows as stored (a value with too few items, or none, gives an empty row). *error names
// a value that could not be read.
TIpatRows ReadIpatRows(QString *error = nullptr);
TRakutenRows ReadRakutenRows(QString *error = nullptr);

// The OK button's checks of the IPAT dialog, in its order: the code lengths of every row
// with any code (8, 8, 4, 4), a checked row with a missing code, no checked row.
TNinshoCheck CheckIpatRows(const TIpatRows &rows);
// The checks of the Rakuten dialog's shown row: user id and password of 6 characters or
// more, a PIN of 4, no missing code.
TNinshoCheck CheckRakutenRow(const TRakutenRow &row);

// Stores the five rows (use flag "1" or "0", label and codes as they stand) and then loads
// the accounts into config. False with *error: nothing changed in config, the earlier values
// put back. Refused while a vote runs (the vote keeps the account it started with).
bool StoreIpatRows(const TIpatRows &rows, TConfig &config, QString *error = nullptr);
bool StoreRakutenRows(const TRakutenRows &rows, TConfig &config, QString *error = nullptr);

} // namespace NinshoCode
