#pragma once
// What every harness shares: a Qt core application and a throw-away application folder
// made once per process, message boxes answered silently, and the oracle check that
// stops the run (libFuzzer keeps the input as a crash artifact).
#include <QByteArray>
#include <QString>

class TErrorLog;

namespace FuzzSupport {

// Creates the application and the folder on first use; returns the application folder.
QString AppDir();

// A fresh empty folder below the application folder (the previous one of that name is
// removed first).
QString FreshDir(const QString &name);

// The error log of the process, emptied: entries stay in memory and are never saved.
TErrorLog &FreshErrorLog();

// Stops the run with the oracle's name and detail when ok is false. An oracle of the
// pending list (FuzzSupport.cpp) only writes its first failure to the standard error
// stream, unless HANAREI_FUZZ_STRICT=1 is set.
void Check(bool ok, const char *oracle, const QString &detail = QString());

// Every file below a folder as "relative path\n<bytes>\n", by path: two folders hold the
// same files when their snapshots are equal.
QByteArray Snapshot(const QString &folder);

} // namespace FuzzSupport
