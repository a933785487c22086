#pragma once
// The stand-in site's WIN5 pages: menu, input, total and result. The total and result
// pages are built by the page's script on the real site, so their marker "[完全セレクト]"
// is written a moment after the document completes (the browser stand-in's late script):
// by default after kMarkerDelayMs, with TPageMode::MarkerLate after the page's delay,
// with TPageMode::MarkerNever not at all (the page keeps its title and content).
#include <QString>
#include <QStringList>
#include <QTime>

#include "tools/ipat-site/IpatSite.h"

namespace IpatSiteWin5 {

constexpr int kMarkerDelayMs = 200;

QString MenuPage(const QString &sessionFields);
QString InputPage(const QString &sessionFields);
// The total page: the posted codes, their total, the form "s" with the session values.
QString TotalPage(const QStringList &codes, qint64 totalYen, const QString &uh, const QString &g, const QString &ybcd,
                  TPageMode mode, int delayMs);
// The result page; received: the time the total was received.
QString ResultPage(const QStringList &codes, qint64 totalYen, int receiptNo, qint64 remainCount, qint64 remainAmount,
                   const QTime &received, TPageMode mode, int delayMs);

} // namespace IpatSiteWin5
