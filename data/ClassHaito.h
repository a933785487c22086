#pragma once
// The payout reader: finds the payout line ("HR", 717 characters) of one race in the
// payout file "HR.DAT" of the JRA folder (racecourse codes up to 10) or the local-racing
// folder, for the hit judgment of the betting history.
#include <QByteArray>
#include <QDate>
#include <QString>

constexpr int kHaraimodoshiBufferLength = 719;

// Whether a payout line can name the race: its racecourse and race number are two digits
// each, so a course code that reads as a negative number ("-1") names no line.
bool HaraimodoshiKeyFits(int course, int raceNo);

// buffer: 719 bytes; on 0 the race's line, padded with blanks, otherwise all blanks.
// Results: 0 found; -902 no file or no line of the race; -900 the file could not be
// read (error entry). courseCode is read as a number ("5" matches lines with "05"); a key
// that does not fit a payout line answers -902 without reading the file.
// dbDir: the data folder; empty takes the settings' DbDir.
int ReadHaraimodoshi(const QDate &raceDate, const QString &courseCode, quint8 raceNo, QByteArray &buffer,
                     const QString &dbDir = QString());
