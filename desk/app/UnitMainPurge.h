#pragma once
// The retention purge of the shut-down: error logs, the betting bridge's run logs and the
// quick-data folders older than their keeping periods. Only names that carry a date are
// touched, and a link is never followed or deleted.
#include <QDate>
#include <QString>

// In appDir: "Log/Log<yyyymmdd>.txt" and "IpatLog/Ipat<yyyymmdd>_<hhnnss>.txt" older than
// logDays, and the folders "Sokuho/<yyyymmdd>" older than sokuhoDays (their files deleted,
// then the folder removed). Older means today minus the name's date, in days, is greater
// than the limit: a file exactly at the limit stays. Names whose digits are not a valid
// date are left alone. Failed deletions are ignored.
void DeleteExpiredFiles(const QString &appDir, const QDate &today, int logDays, int sokuhoDays);
