/*
 * Reads, checks and stores the account rows behind the two dialogs. Reading turns each registry
 * value into a list of items and then into a row; storing goes the opposite way, so both must
 * agree on the item order. The checks touch no storage and report the first problem found with its
 * row and field. A store first makes sure no vote is running, then writes five values as a unit
 * through WriteAll, and only then has the config reload the active account.
 */
#include "desk/accounts/UnitNinshoCode.h"

#include "data/ClassConfig.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "platform/Registry.h"
#include "platform/Sjis.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace NinshoCode {

namespace {

const QString kIpat = QStringLiteral("IPATCODE");
const QString kRakuten = QStringLiteral("RAKUTENCODE");
const QString kIncomplete = QStringLiteral("選択された口座の項目に不備があります");

// The readers treat exactly "1" as in use, so this text form must stay in step with them.
QString Flag(bool use) { return use ? QStringLiteral("1") : QStringLiteral("0"); }

// Writes the five values; on the first failure puts back what was stored before.
bool WriteAll(const QString &prefix, const QList<QStringList> &values, QString *error) {
    // The earlier values are kept as raw registry text and put back the same way, without passing
    // through the account conversion of TConfig. An empty optional means the value did not exist.
    QList<std::optional<QString>> before;
    for (int n = 1; n <= 5; ++n) {
        const QString name = prefix + QString::number(n);
        before.append(Registry::ValueExists(name) ? std::optional<QString>(Registry::ReadString(name)) : std::nullopt);
    }
    for (int n = 1; n <= 5; ++n) {
        QString reason;
        if (TConfig::WriteAccountValue(prefix + QString::number(n), values.at(n - 1), &reason))
            continue;
        if (error)
            *error = prefix + QString::number(n) + QStringLiteral(": ") + reason;
        // The restore includes value n itself, as its failed write may have changed it. After a
        // failure at the third value, values 1 to 3 are put back and 4 and 5 were never touched.
        for (int k = 1; k <= n; ++k) {
            const QString name = prefix + QString::number(k);
            const std::optional<QString> &old = before.at(k - 1);
            // A value that did not exist before is deleted, so the registry does not gain an empty
            // entry.
            if (old)
                Registry::WriteString(name, *old);
            else
                Registry::DeleteValue(name);
        }
        return false;
    }
    return true;
}

QStringList ReadItems(const QString &name, int minItems, QString *error) {
    QString reason;
    const QStringList items = TConfig::ReadAccountValue(name, &reason);
    // Only the first failure is kept, because a later one finds the text already filled. Callers
    // therefore pass in an empty string.
    if (!reason.isEmpty() && error && error->isEmpty())
        *error = name + QStringLiteral(": ") + reason;
    // A list that is too short becomes an empty one, so callers can index up to minItems - 1 after
    // a single isEmpty test. Surplus items are ignored.
    return items.size() >= minItems ? items : QStringList();
}

} // namespace

// Full-width characters take two bytes in Shift-JIS: "1234" counts 4, the same digits in full
// width count 8.
int ByteLength(const QString &text) { return int(Sjis::EncodeLossy(text).size()); }

TIpatRows ReadIpatRows(QString *error) {
    TIpatRows rows;
    for (int n = 0; n < 5; ++n) {
        // Six items are needed: the use flag, the label and four codes. A value that falls short
        // leaves its row at the defaults, unused and empty.
        const QStringList items = ReadItems(kIpat + QString::number(n + 1), 6, error);
        if (items.isEmpty())
            continue;
        rows[size_t(n)] = {items.at(0) == QLatin1String("1"), items.at(1), items.at(2), items.at(3), items.at(4),
                           items.at(5)};
    }
    return rows;
}

TRakutenRows ReadRakutenRows(QString *error) {
    TRakutenRows rows;
    for (int n = 0; n < 5; ++n) {
        // Five items here, since a Rakuten row has three codes.
        const QStringList items = ReadItems(kRakuten + QString::number(n + 1), 5, error);
        if (items.isEmpty())
            continue;
        rows[size_t(n)] = {items.at(0) == QLatin1String("1"), items.at(1), items.at(2), items.at(3), items.at(4)};
    }
    return rows;
}

TNinshoCheck CheckIpatRows(const TIpatRows &rows) {
    TNinshoCheck check;
    struct Rule {
        int length;
        const char *message;
    };
    // Indexed by code field, in the same order as the codes array below.
    static const Rule rules[4] = {{8, "INET-IDは8文字でなければなりません"},
                                  {8, "加入者番号は8文字でなければなりません"},
                                  {4, "暗証番号は4文字でなければなりません"},
                                  {4, "P-ARS番号は4文字でなければなりません"}};
    for (int n = 0; n < 5; ++n) {
        const TIpatRow &row = rows[size_t(n)];
        const QString codes[4] = {row.InetId, row.KanyushaNo, row.AnshoNo, row.ParsNo};
        // A row without any code counts as unused and is skipped, even if it has a label or is
        // checked; the second loop deals with the checked case.
        if (codes[0].isEmpty() && codes[1].isEmpty() && codes[2].isEmpty() && codes[3].isEmpty())
            continue;
        for (int f = 0; f < 4; ++f) {
            // One filled code makes all four compulsory, since an empty one has length 0. A
            // 7-character INET-ID in the second row returns Row 1, Field 0, and the dialog focuses
            // that field.
            if (ByteLength(codes[f]) != rules[f].length)
                return {TNinshoCheck::Kind::Error, QString::fromUtf8(rules[f].message), n, f, -1};
        }
        if (row.Use)
            check.Selected = n;
    }
    for (int n = 0; n < 5; ++n) {
        const TIpatRow &row = rows[size_t(n)];
        // Partly filled rows have already failed on a length, so this catches a checked row whose
        // codes are all empty.
        if (row.Use && (row.InetId.isEmpty() || row.KanyushaNo.isEmpty() || row.AnshoNo.isEmpty() || row.ParsNo.isEmpty()))
            return {TNinshoCheck::Kind::Error, kIncomplete, n, -1, -1};
    }
    // No row is checked at this point. That is a question for the user, not an error, as the rows
    // themselves are valid.
    if (check.Selected < 0)
        check.Result = TNinshoCheck::Kind::AskNoneSelected;
    return check;
}

TNinshoCheck CheckRakutenRow(const TRakutenRow &row) {
    // A partly filled row gets the message for its first bad field: a user id without a password
    // fails with Field 1. A fully empty row skips this block and is reported as incomplete below.
    if (!(row.UserId.isEmpty() && row.Password.isEmpty() && row.AnshoNo.isEmpty())) {
        if (ByteLength(row.UserId) < 6)
            return {TNinshoCheck::Kind::Error, QStringLiteral("ユーザIDは6文字以上でなければなりません"), 0, 0, -1};
        if (ByteLength(row.Password) < 6)
            return {TNinshoCheck::Kind::Error, QStringLiteral("パスワードは6文字以上でなければなりません"), 0, 1, -1};
        if (ByteLength(row.AnshoNo) != 4)
            return {TNinshoCheck::Kind::Error, QStringLiteral("暗証番号は4文字でなければなりません"), 0, 2, -1};
    }
    if (row.UserId.isEmpty() || row.Password.isEmpty() || row.AnshoNo.isEmpty())
        return {TNinshoCheck::Kind::Error, kIncomplete, 0, -1, -1};
    // Selected is 0 whatever the row's use flag says, because the dialog has a single row to
    // offer.
    return {TNinshoCheck::Kind::Ok, QString(), -1, -1, 0};
}

namespace {
// A vote uses the account it started with for every batch and log line: nothing is
// stored while one runs.
bool RefusedWhileVoting(QString *error) {
    if (!TTohyoKaime::IsRunning())
        return false;
    if (error)
        *error = QStringLiteral("投票中は認証情報を変更できません。投票が終わってから設定して下さい。");
    return true;
}
} // namespace

bool StoreIpatRows(const TIpatRows &rows, TConfig &config, QString *error) {
    // Tested before the first write, so a refusal leaves both the registry and config as they
    // were.
    if (RefusedWhileVoting(error))
        return false;
    QList<QStringList> values;
    // The item order must match the indexes in ReadIpatRows: flag, label, then the four codes.
    for (const TIpatRow &row : rows)
        values.append({Flag(row.Use), row.Name, row.InetId, row.KanyushaNo, row.AnshoNo, row.ParsNo});
    if (!WriteAll(kIpat, values, error))
        return false;
    // Reached only when all five values were written; until then the active codes remain the
    // earlier ones.
    config.LoadIpatCode();
    return true;
}

bool StoreRakutenRows(const TRakutenRows &rows, TConfig &config, QString *error) {
    if (RefusedWhileVoting(error))
        return false;
    QList<QStringList> values;
    // Same order as ReadRakutenRows reads: flag, label, user id, password, PIN.
    for (const TRakutenRow &row : rows)
        values.append({Flag(row.Use), row.Name, row.UserId, row.Password, row.AnshoNo});
    if (!WriteAll(kRakuten, values, error))
        return false;
    config.LoadRakutenCode();
    return true;
}

} // namespace NinshoCode
