#pragma once
// The main window's clock text and the 22:00 rule: from 22:00 on, local racing is left out
// of the day (no local-racing import, no local-racing milestones).
#include <QDateTime>
#include <QString>

// "2024年 5月 3日 （金）　09時05分": year, month and day without leading zeros, each followed
// by a half-width blank, the weekday in full-width brackets, a full-width blank, then the
// hour and minute with two digits.
QString TodayLabelText(const QDateTime &now);

// True from 22:00 to midnight: the time "hhnn" read as a number is 2200 or more.
bool IsLateNight(const QDateTime &now);
