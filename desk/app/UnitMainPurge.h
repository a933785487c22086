#pragma once
// The retention purge of the shut-down: error logs, the betting bridge's run logs and the
// quick-data folders older than their keeping periods. Only names that carry a date are
// touched, and a link is never followed or deleted, nor is a folder that is a link entered.
#include <QDate>
#include <QString>

// In appDir: "Log/Log<yyyymmdd>.txt" and "IpatLog/Ipat<yyyymmdd>_<hhnnss>.txt" older than
// logDays, and the folders "Sokuho/<yyyymmdd>" older than sokuhoDays (their files deleted,
// then the folder removed). Older means today minus the name's date, in days, is greater
// than the limit: a file exactly at the limit stays. Names whose digits are not a valid
// date are left alone. Failed deletions are ignored.
void DeleteExpiredFiles(const QString &appDir, const QDate &today, int logDays, int sokuhoDays);

// A symbolic link where a folder of the program belongs (db, db/JRA, db/NAR, Sokuho) would
// have the program empty and fill a folder somewhere else. The link itself is removed (what
// it points to stays untouched) and an empty folder of its own takes its place. Returns the
// text of the error entry, naming the link and its target; empty when the folder is no link.
QString RefuseLinkedFolder(const QString &folder);
