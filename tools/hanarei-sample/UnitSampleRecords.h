#pragma once
// The records of a sample day, at the record layouts the program reads: race details,
// runners, payouts, odds, quick data and the jockey and trainer masters. Every function
// returns one whole record, CR LF included.
#include <QByteArray>
#include <QTime>

class TSampleDay;
struct TSampleMeeting;
struct TSamplePerson;
struct TSampleRace;
struct TSampleRunner;
struct TSampleWeatherNote;

namespace SampleRecords {

// Data kinds of the race records: entries, results of the day, final results.
char RaceKind(const TSampleDay &day, const TSampleRace &race);

QByteArray RA(const TSampleDay &day, const TSampleRace &race);
QByteArray SE(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &runner);
QByteArray HR(const TSampleDay &day, const TSampleRace &race);
// Odds of one bet-type group (1..6 for "O1".."O6") as announced at the given time.
QByteArray Odds(const TSampleDay &day, const TSampleRace &race, int group, const QTime &announced);

QByteArray WH(const TSampleDay &day, const TSampleRace &race, const QTime &announced);
QByteArray WE(const TSampleDay &day, const TSampleMeeting &meeting, const TSampleWeatherNote &note);
QByteArray AV(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &runner, const QTime &announced);
QByteArray JC(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &runner, const QTime &announced);

// Masters "KS", "CH", "NK", "NC" by the person's kind.
QByteArray Master(const TSampleDay &day, const TSamplePerson &person);
// A horse master record ("UM"): stored with the JRA masters, passed over by the import.
QByteArray UM(const TSampleDay &day, const TSampleRace &race, const TSampleRunner &runner);
// Schedule ("YS") and special registration ("TK") records of the pre-download program.
QByteArray YS(const TSampleDay &day, const TSampleMeeting &meeting, const QDate &date);
QByteArray TK(const TSampleDay &day, const TSampleRace &race);

constexpr int kLengthWH = 847;
constexpr int kLengthWE = 42;
constexpr int kLengthAV = 78;
constexpr int kLengthJC = 161;
constexpr int kLengthYS = 382;
constexpr int kLengthTK = 21657;

} // namespace SampleRecords
