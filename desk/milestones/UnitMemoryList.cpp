/*
 * Turns birthday and milestone records into rows of three strings, and those rows into the post,
 * its web address and the archive bytes. BuildRows pulls the records from a TCongratulations, asks
 * it for the winning race of each achieved milestone and hands both to the row builders. The
 * routines keep no state: clock readings, folder and wording number come in as arguments. The row
 * builders can leave doubled full-width blanks in the post text, which TweetText tidies later.
 */
#include "desk/milestones/UnitMemoryList.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTime>
#include <QUrl>
#include <array>

#include "data/UnitGeneral.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/AtomicSave.h"
#include "platform/Sjis.h"

namespace MemoryList {

namespace {

struct TColumn {
    const char16_t *header;
    int width;
};
constexpr std::array<TColumn, 4> kColumns{{
    {u"本日の記念", 368},
    {u"記念キー", 0},
    {u"呟く", 52},
    {u"呟く内容", 0},
}};

const QString kFullBlank = QStringLiteral("　");

bool IsJockey(const QByteArray &kind) { return kind == "KS" || kind == "NK"; }

// Column 0 shows the short name as stored; column 3 the full name without full-width
// blanks (the master stores "姓　名").
QString ShortNameText(const QByteArray &shortName) { return Sjis::DecodeLossy(shortName); }
QString FullNameText(const QByteArray &fullName) {
    return Sjis::DecodeLossy(fullName).remove(kFullBlank);
}

} // namespace

QString HeaderText(int col) { return QString::fromUtf16(kColumns.at(static_cast<size_t>(col)).header); }
int ColumnWidth(int col) { return kColumns.at(static_cast<size_t>(col)).width; }

QString PersonLabel(const QByteArray &kind) {
    return IsJockey(kind) ? QStringLiteral("騎手　") : QStringLiteral("調教師");
}

QByteArray MilestoneSearchKind(const QByteArray &personKind) { return IsJockey(personKind) ? "KS" : "CH"; }

// Integer division cuts the remainder, so the result lies strictly above a count of wins: 299
// gives 399 / 100 * 100 = 300, and 300 already gives 400.
int NextHundred(int wins) { return (wins + 100) / 100 * 100; }

TMemoryListRow BirthdayRow(const TBirthDayRec &b, const QDate &today) {
    const QString label = PersonLabel(b.PersonKind);
    const QString age = QString::number(GetAge(b.BirthDate, today));
    TMemoryListRow row;
    // A jockey's label ends in a full-width blank and the next literal starts with one, so jockey
    // texts hold two in a row.
    row.Text = ShortNameText(b.ShortName) + label + QStringLiteral("　祝！") + age + QStringLiteral("歳　誕生日！") +
               kFullBlank + (b.RunsToday ? QStringLiteral("本日競走あり！") : QString());
    row.Key = QString::fromLatin1(b.PersonKind + b.PersonCode);
    row.TweetText = FullNameText(b.FullName) + label + QStringLiteral("　祝！") + age +
                    QStringLiteral("歳　お誕生日おめでとうございます！");
    return row;
}

TMemoryListRow MilestoneRow(const TReachWinRec &m, const QString &raceText) {
    const bool thisYear = m.Period == "H";
    const QString period = thisYear ? QStringLiteral("本年") : QStringLiteral("通算");
    const int wins = thisYear ? m.HonFirst : m.RuiFirst;
    // The target comes from the stored wins before today's are added, so today's wins bring the
    // same hundred nearer. With wins 297, TodayFirst 1 and EarlierFirst 0, target is 300 and
    // remaining is 300 - 298 = 2.
    const int target = NextHundred(wins);

    // The kind decides between central and local racing here, a different split from IsJockey;
    // BaneiToday then overrides either.
    QString racing = m.PersonKind == "KS" || m.PersonKind == "CH" ? QStringLiteral("中央競馬") : QStringLiteral("地方競馬");
    if (m.BaneiToday)
        racing = QStringLiteral("ばんえい");

    QString race;
    QString milestone;
    // Achieved is tested first, so a record with both flags set reads as achieved; with neither,
    // the row ends after the racing name.
    if (m.IsAchieved) {
        race = raceText + QStringLiteral("で");
        milestone = period + QString::asprintf("%4d", target) + QStringLiteral("勝達成！");
    } else if (m.IsReach) {
        const int remaining = target - (wins + m.TodayFirst + m.EarlierFirst);
        milestone = kFullBlank + period + QString::asprintf("%4d", target) + QStringLiteral("勝まで") +
                    QStringLiteral("あと") + QString::asprintf("%2d", remaining) + QStringLiteral("勝！");
    }

    const QString label = PersonLabel(m.PersonKind);
    const QString tail = label + kFullBlank + race + racing + milestone;
    TMemoryListRow row;
    row.Text = ShortNameText(m.ShortName) + tail;
    row.Key = QString::fromLatin1(m.PersonKind + m.PersonCode);
    row.TweetText = FullNameText(m.FullName) + tail;
    return row;
}

QList<TMemoryListRow> BuildRows(TCongratulations &congrats, const QDate &today) {
    QList<TMemoryListRow> rows;
    const int birthdays = congrats.BirthdayCount();
    const int milestones = congrats.MilestoneCount();
    rows.reserve(birthdays + milestones);
    for (int i = 0; i < birthdays; ++i)
        rows.append(BirthdayRow(congrats.Birthdays().at(static_cast<size_t>(i)), today));
    for (int i = 0; i < milestones; ++i) {
        const TReachWinRec &m = congrats.Milestones().at(static_cast<size_t>(i));
        QString race;
        // A reach has no winning race to name, so the lookup is done for achieved rows only; wins
        // is the same count from which MilestoneRow derives the target.
        if (m.IsAchieved) {
            const int wins = m.Period == "H" ? m.HonFirst : m.RuiFirst;
            race = congrats.FindMilestoneRace(MilestoneSearchKind(m.PersonKind), m.PersonCode, wins);
        }
        rows.append(MilestoneRow(m, race));
    }
    return rows;
}

// The endings of the playful wordings are drawn at random: one sentence after the other.
QString ClickHint(int wording) {
    QString text = QStringLiteral("関係するレースがある場合はクリックすると表示") + GetGobiSaremasu(wording);
    text += QStringLiteral("\r\n青い鳥をクリックするとツイッターのつぶやく画面が表示") + GetGobiSaremasu(wording);
    return text;
}

QString ListMessage(int wording, bool hasRows, bool raceFileEmpty, const QTime &now, bool nvDataUsable) {
    // Hour and minute form one number, 21:59 giving 2159 and 22:00 giving 2200, so the notice ends
    // at midnight when the number falls back to 0. The test stands before hasRows because it must
    // win even over a filled list.
    if (now.hour() * 100 + now.minute() >= 2200 && nvDataUsable) {
        QString text = QStringLiteral("夜２２時以降は地方競馬の記念情報は表示") + GetGobiSaremasen(wording);
        text += QStringLiteral("\r\nまた翌日お試し") + GetGobiKudasai(wording);
        return text;
    }
    if (hasRows)
        return ClickHint(wording);
    QString text = QStringLiteral("表示できる本日の記念情報が") + GetGobiArimasen(wording);
    if (raceFileEmpty)
        text += QStringLiteral("\r\n本日のレース情報が取得できて") + GetGobiImasen(wording);
    return text;
}

QString TweetText(const QString &tweetColumn) {
    QString text = tweetColumn;
    text.replace(QStringLiteral("　　"), kFullBlank);
    text.replace(QStringLiteral("達成！"), QStringLiteral("達成おめでとうございます！"));
    return text + QStringLiteral(" #keiba");
}

QUrl TweetUrl(const QString &intentAddress, const QString &tweetColumn) {
    const QUrl base(intentAddress.trimmed(), QUrl::StrictMode);
    const QString scheme = base.scheme();
    if (!base.isValid() || base.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    // The text joins a query the address already has; a fragment stays last.
    QByteArray address = base.toEncoded(QUrl::RemoveFragment);
    // A bare '?' at the end counts as a query, so the address is checked for a closing separator
    // to avoid a doubled one: intent?a=1#f becomes intent?a=1&text=...#f.
    if (!base.hasQuery())
        address += '?';
    else if (!address.endsWith('?') && !address.endsWith('&'))
        address += '&';
    address += "text=" + QUrl::toPercentEncoding(TweetText(tweetColumn));
    if (base.hasFragment())
        address += '#' + base.fragment(QUrl::FullyEncoded).toUtf8();
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QString ArchiveFileName(const QString &appDir, const QString &startDate, const QDateTime &now) {
    // One reading of the clock gives both the date and the time of the name.
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyyMMddHHmmss"));
    // Seconds are dropped: 17:05:33 gives 1705, so two saves in one minute for the same start date
    // share a name.
    return appDir + QStringLiteral("/Data/") + startDate.left(4) + QLatin1Char('/') + startDate + QLatin1Char('_') +
           stamp.left(8) + QLatin1Char('_') + stamp.mid(8, 4) + QStringLiteral(".txt");
}

QByteArray ArchiveBytes(const QList<TMemoryListRow> &rows) {
    QByteArray bytes;
    for (const TMemoryListRow &row : rows)
        bytes += Sjis::EncodeLossy(row.Text + QLatin1Char(',') + row.Key + QLatin1Char(',') + row.TweetText) + "\r\n";
    return bytes;
}

bool SaveArchive(const QList<TMemoryListRow> &rows, const QString &appDir, const QString &startDate,
                 const QDateTime &now, QString *error) {
    // An empty list counts as success; no file is made and *error is not touched.
    if (rows.isEmpty())
        return true;
    return AtomicSave::Write(ArchiveFileName(appDir, startDate, now), ArchiveBytes(rows), error);
}

} // namespace MemoryList
