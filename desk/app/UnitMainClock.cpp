/*
 * Formats a given moment as the clock label's text and tests whether its time falls in the late
 * evening.
 */
#include "desk/app/UnitMainClock.h"

#include <QLocale>

namespace {
// Indexed by the weekday with Sunday as 0.
const char16_t *const kWeekdays[7] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
} // namespace

QString TodayLabelText(const QDateTime &now) {
    const QDate d = now.date();
    const QLocale c = QLocale::c();
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 turns Sunday into index 0.
    return QStringLiteral("%1年 %2月 %3日 （%4）　%5時%6分")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(QString::fromUtf16(kWeekdays[d.dayOfWeek() % 7]))
        .arg(c.toString(now.time(), QStringLiteral("HH")), c.toString(now.time(), QStringLiteral("mm")));
}

bool IsLateNight(const QDateTime &now) {
    return QLocale::c().toString(now.time(), QStringLiteral("HHmm")).toInt() >= 2200;
}
