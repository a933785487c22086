/*
 * Cuts fixed-width bet lines into the fields of a vote-log record, turns lines and stored records
 * back into screen text, and appends batches of records to a log file. Both line formats end in
 * one field layout, so the same formatters serve a line that was never logged and a record read
 * back. Records picks the placed lines by their marks, and its result is what the writer's Write
 * takes. The two are separate calls that each take now: one stamps the records with it, the other
 * names the file by it.
 */
#include "desk/vote/ClassTohyoLog.h"

#include "data/UnitCodeTables.h"
#include "data/UnitGeneral.h"
#include "data/UnitKaimeText.h"
#include "platform/CommaText.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"

#include <QLocale>


namespace {

constexpr int kJraLength = 72;
constexpr int kNarLength = 90;

QString Text(const QDateTime &t, const char *format) { return QLocale::c().toString(t, QLatin1String(format)); }

// Fields 0 to 5 and 13, 14: what both writers share.
QStringList Head(const char *tag, const QDate &raceDate, const QDateTime &now) {
    // The position in this list is the field number that the formatters read by. Field 1 is the
    // day of writing and field 5 the day of the race; fields 2 and 4 are constants.
    return {QLatin1String(tag),
            Text(now, "yyyyMMdd"),
            QStringLiteral("0000"),
            Text(now, "HH:mm"),
            QStringLiteral("00"),
            QLocale::c().toString(raceDate, QStringLiteral("yyyyMMdd"))};
}

// What a vote-log record is, by its writer's tag (the plain tag or one with an
// automatic-mode suffix): a bet on one race (JRA or local), a WIN5 bet, or neither.
enum class RecordKind { None, Race, Win5 };

RecordKind KindOf(const QStringList &f) {
    // value(0) gives an empty string for an empty list, which then ends as None. The size checks
    // are what allow the callers to use at(): the race formatters read up to field 12, the WIN5
    // branches up to field 7.
    const QString tag = f.value(0);
    if (tag.startsWith(QLatin1String("TOLVAWIN5LOG")))
        return f.size() >= 9 ? RecordKind::Win5 : RecordKind::None;
    static const char *const kRaceTags[] = {"VEDEVADE", "TOLVALOG", "SIRKALOG", "VONDRLOG", "PELMOLOG"};
    for (const char *t : kRaceTags) {
        if (tag.startsWith(QLatin1String(t)))
            return f.size() >= 14 ? RecordKind::Race : RecordKind::None;
    }
    return RecordKind::None;
}

QString DateText(const QString &yyyymmdd) {
    return QLocale::c().toString(QLocale::c().toDate(yyyymmdd, QStringLiteral("yyyyMMdd")), QStringLiteral("yyyy/MM/dd"));
}

// A stake in 100-yen units as yen ("300円"); empty when the field holds no such stake.
QString StakeText(const QString &units) {
    bool ok = false;
    // Empty or non-numeric text leaves ok false. "00003" gives 3 and so 300 yen; the largest
    // five-digit value, 99999, gives 9999900.
    const qint64 n = units.toLongLong(&ok);
    return ok && n >= 0 && n <= 99999 ? FormatThousands(n * 100) + QStringLiteral("円") : QString();
}

// Race and bet of the 15 (or 14) fields of a race's record.
QString RaceOf(const QStringList &f) {
    // toInt drops leading zeros, so a race field of "01" shows as 1R.
    return QStringLiteral("%1 %2 %3R").arg(DateText(f.at(5)), GetJomei(f.at(6)), QString::number(f.at(7).toInt()));
}

QString BetOf(const QStringList &f) {
    // Three groups of 18 flags, starting at 0, 18 and 36. mid past the end gives an empty string,
    // so a short field yields shorter groups instead of failing.
    const QString flags = f.at(10);
    return QStringLiteral("%1 %2").arg(
        MakeKaimeText(f.at(8).toInt(), f.at(9), {flags.mid(0, 18), flags.mid(18, 18), flags.mid(36, 18)}, f.at(11).toInt()),
        StakeText(f.at(12)));
}

} // namespace

namespace TohyoLog {

QString Folder(const QString &appDir) { return VoteLogNames::Folder(appDir); }

QString FileName(bool ipat, const QDateTime &now) {
    return VoteLogNames::FileName(QLatin1String(ipat ? "ipat" : "nar"), now);
}

QString MaskedId(const QString &id) { return id.left(3) + QStringLiteral("*****"); }

QStringList ChuoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                       const QDateTime &now) {
    // The offsets below hold only for this exact length. The empty list tells the callers that
    // this is no bet line.
    if (line.size() != kJraLength)
        return {};
    QStringList f = Head("VEDEVADE001", raceDate, now);
    // Character 10 goes in before character 9, because fields 8 and 9 stand the other way round in
    // the line. The flags fill characters 11 to 64 and the stake 65 to 69; the last character, 71,
    // is placed ahead of the stake.
    f << line.mid(5, 2) << line.mid(7, 2) << line.mid(10, 1) << line.mid(9, 1) << line.mid(11, 54)
      << line.mid(71, 1) << line.mid(65, 5) << MaskedId(accountId) << QString::number(slot);
    return f;
}

QStringList ChihoFields(const QString &line, const QDate &raceDate, const QString &accountId, int slot,
                        const QDateTime &now) {
    if (line.size() != kNarLength)
        return {};
    // Converted first because the mask conversion needs it too. Characters 9 and 10 keep their
    // order here, unlike in the 72-character line; the mask fills 11 to 82 and the stake 83 to 87.
    const QString hoshiki = ConvHoshikiFromTohyo(line.mid(10, 1));
    QStringList f = Head("SIRKALOG001", raceDate, now);
    f << line.mid(5, 2) << line.mid(7, 2) << ConvKakeshikiFromTohyo(line.mid(9, 1)) << hoshiki
      << ConvKaimeMaskFromTohyo(hoshiki, line.mid(11, 72)) << line.mid(89, 1) << line.mid(83, 5)
      << MaskedId(accountId) << QString::number(slot);
    return f;
}

QString BetText(bool ipat, const QString &line, const QDate &raceDate) {
    // Account, slot and time end up in fields 1, 3, 13 and 14, which neither RaceOf nor BetOf
    // reads, so empty values do.
    const QStringList f = ipat ? ChuoFields(line, raceDate, QString(), 0, QDateTime())
                               : ChihoFields(line, raceDate, QString(), 0, QDateTime());
    if (f.isEmpty())
        return line;
    return RaceOf(f) + QLatin1Char(' ') + BetOf(f);
}

QString LineBetText(bool ipat, const QString &line) {
    // The race date can be null as well, since only RaceOf reads field 5.
    const QStringList f = ipat ? ChuoFields(line, QDate(), QString(), 0, QDateTime())
                               : ChihoFields(line, QDate(), QString(), 0, QDateTime());
    return f.isEmpty() ? line : BetOf(f);
}

QString RecordBetText(const QString &record) {
    const QStringList f = CommaText::Split(record);
    switch (KindOf(f)) {
    case RecordKind::Race:
        return BetOf(f);
    case RecordKind::Win5: {
        // Five legs of 18 flags, each leg's horses as the history writes a place's.
        QStringList legs;
        // Leg 2, for example, takes flags 36 to 53 of field 6.
        for (int leg = 0; leg < 5; ++leg)
            legs << KaimeMaskToText(0, {f.at(6).mid(leg * 18, 18)});
        return QStringLiteral("WIN5 %1 %2").arg(legs.join(QLatin1Char('-')), StakeText(f.at(7)));
    }
    case RecordKind::None:
        break;
    }
    return {};
}

QString BetListText(const QStringList &bets) {
    QString text;
    // Seven bets give five lines and a closing line that counts the other 2; exactly five give no
    // closing line.
    for (qsizetype i = 0; i < bets.size() && i < kListedBets; ++i)
        text += QStringLiteral("　%1\r\n").arg(bets.at(i));
    if (bets.size() > kListedBets)
        text += QStringLiteral("　ほか %1 点\r\n").arg(bets.size() - kListedBets);
    return text;
}

QString RecordRaceText(const QString &record) {
    const QStringList f = CommaText::Split(record);
    switch (KindOf(f)) {
    case RecordKind::Race:
        return RaceOf(f);
    case RecordKind::Win5:
        return DateText(f.at(5)) + QStringLiteral(" WIN5");
    case RecordKind::None:
        break;
    }
    return {};
}

QStringList Records(bool ipat, const QStringList &lines, const QString &marks, const QString &placedMarks,
                    const QDate &raceDate, const QString &accountId, int slot, const QDateTime &now) {
    QStringList records;
    // Stops at the shorter of the two, so neither at() runs past its end when marks and lines
    // differ in number.
    for (qsizetype i = 0; i < marks.size() && i < lines.size(); ++i) {
        if (!placedMarks.contains(marks.at(i)))
            continue;
        const QStringList fields = ipat ? ChuoFields(lines.at(i), raceDate, accountId, slot, now)
                                        : ChihoFields(lines.at(i), raceDate, accountId, slot, now);
        if (!fields.isEmpty())
            records.append(CommaText::Join(fields));
    }
    return records;
}

} // namespace TohyoLog

// An empty std::function throws when called, so the default is settled here once. The lambda also
// swaps two arguments: NotedAppend::Append takes the noter before the error pointer.
TTohyoLogWriter::TTohyoLogWriter(QString folder, AppendFunction append)
    : folder_(std::move(folder)),
      append_(append ? std::move(append)
                     : AppendFunction([](const QString &folder, const QString &file, const QByteArray &bytes,
                                         QString *error, const NotedAppend::Noter &noter, const TFolderLock *held) {
                           return NotedAppend::Append(folder, file, bytes, noter, error, held);
                       })) {}

bool TTohyoLogWriter::Write(bool ipat, const QStringList &records, const QDateTime &now, QString *error,
                            const BeforeWrite &beforeWrite, const TFolderLock *held) {
    // Nothing to log counts as success, and neither the folder nor beforeWrite is touched.
    if (records.isEmpty())
        return true;
    QByteArray bytes;
    // The whole batch is joined into one buffer, so it goes out in a single append and not line by
    // line.
    for (const QString &record : records)
        bytes += Sjis::EncodeLossy(record) + "\r\n";
    QString reason;
    // Any result other than Written is a failure. *error is set only then, and may be null.
    if (append_(folder_, TohyoLog::FileName(ipat, now), bytes, &reason, beforeWrite, held) == DurableAppend::Result::Written)
        return true;
    if (error)
        *error = reason;
    return false;
}
