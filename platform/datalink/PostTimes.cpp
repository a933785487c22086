/*
 * Finds a race's post time by scanning the day's race-information file and comparing fixed byte
 * positions. Of does the lookup and Closed compares its answer with the given clock. Nothing is
 * cached: each lookup with valid arguments opens the file again, so changed records count at once.
 */
#include "platform/datalink/PostTimes.h"

#include "platform/datalink/LinkFiles.h"

#include <QFile>
#include <QTime>

namespace {

// Positions (1-based) of the race record's key and post time.
constexpr int kDateAt = 12;   // yyyymmdd
constexpr int kCourseAt = 20; // two digits
constexpr int kRaceAt = 26;   // two digits
constexpr int kPostAt = 874;  // hhmm

// Turns a 1-based position into an offset; a record that is too short gives a shorter or empty
// field.
QByteArray Field(const QByteArray &rec, int at, int length) { return rec.mid(at - 1, length); }

} // namespace

TPostTimes::TPostTimes(const QString &root) : root_(root) {}

std::optional<QDateTime> TPostTimes::Of(const QDate &date, const QString &course, int race) const {
    if (root_.isEmpty() || !date.isValid() || course.size() != 2 || race < 1 || race > 99)
        return std::nullopt;
    QFile file(root_ + QStringLiteral("/rt/0B15/") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray day = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray number = QByteArray::number(race).rightJustified(2, '0');
    QByteArray post;
    for (const QByteArray &rec : LinkFiles::SplitRecords(file.readAll())) {
        // The scan goes on after a match, so a later record replaces an earlier time, even with an
        // unreadable one.
        if (rec.startsWith("RA") && Field(rec, kDateAt, 8) == day && Field(rec, kCourseAt, 2) == course.toLatin1()
            && Field(rec, kRaceAt, 2) == number)
            post = Field(rec, kPostAt, 4);
    }
    // Without a match the text is empty and no valid time results.
    const QTime time = QTime::fromString(QString::fromLatin1(post), QStringLiteral("HHmm"));
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

bool TPostTimes::Closed(const QDate &date, const QString &course, int race, const QDateTime &now) const {
    const std::optional<QDateTime> post = Of(date, course, race);
    return post && *post <= now;
}
