// One vote's noted append of the vote logs against the same writes without its claim check
// (the bare append with its syncs and the note written to the owner's record): alone, beside
// open notes left by killed writers, and beside vote logs the history has not folded yet.
// Both are timed in every round on the same disk, one after the other; the counters give the
// medians of the rounds (milliseconds, wall) and of the per-round ratios noted / bare, and
// the first noted append's time. The goals: ratio at most 1.2 alone, at most 2 beside 1,000
// open notes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/AtomicSave.h"
#include "platform/DurableAppend.h"
#include "platform/FileWrite.h"
#include "platform/NotedAppend.h"
#include "platform/VoteLogNames.h"

namespace {

const QString kLog = QStringLiteral("ipat260607101500.log");
// One vote's records: a page of two bets.
const QByteArray kVote = "VEDEVADE001,20260607,0101,10:15,00,1234567890123456789012345678901234567890\r\n"
                         "VEDEVADE001,20260607,0101,10:15,01,1234567890123456789012345678901234567890\r\n";
const QByteArray kRecordHead = "TOLVASENDING003,S,IPAT,20260607101500,pw_070_i.cgi,200,2,AB1*****,0\r\ncode1\r\ncode2\r\n";

// An application folder: the vote log with openNotes votes in it, each still noted in a
// record of its killed writer (half the program's journals, half the library's records),
// and unfolded vote logs of other seconds.
struct TGround {
    QTemporaryDir app;
    QString tohyo;
    QString record; // the record of the vote measured, written by its noter

    TGround(int openNotes, int unfoldedLogs) {
        tohyo = VoteLogNames::Folder(app.path());
        const QString ipat = VoteLogNames::InFlightFolder(app.path());
        QDir().mkpath(tohyo);
        QDir().mkpath(ipat);
        record = ipat + QStringLiteral("/sending-20260607101500000-1-1.jnl");
        QFile log(tohyo + QLatin1Char('/') + kLog);
        log.open(QIODevice::WriteOnly);
        NotedAppend::TNote note;
        note.file = kLog;
        note.bytes = kVote;
        FileWrite::Identity(log.handle(), &note.device, &note.inode, &note.born);
        for (int n = 0; n < openNotes; ++n) {
            note.offset = log.pos();
            log.write(kVote);
            const QString path = n % 2 ? QStringLiteral("%1/pending-260607101500-%2.jnl").arg(tohyo).arg(n)
                                       : QStringLiteral("%1/sending-20260607101500000-%2-77.jnl").arg(ipat).arg(n);
            AtomicSave::Write(path, kRecordHead + NotedAppend::Block(note));
        }
        log.close();
        const QDateTime first(QDate(2026, 5, 1), QTime(9, 0));
        for (int n = 0; n < unfoldedLogs; ++n) {
            QFile other(tohyo + QLatin1Char('/') + VoteLogNames::FileName(QStringLiteral("nar"), first.addSecs(n)));
            other.open(QIODevice::WriteOnly);
            other.write(kVote);
        }
    }

    // Writes the vote's note into its record, as the library's noter does.
    bool Note(const NotedAppend::TNote &note) const { return AtomicSave::Write(record, kRecordHead + NotedAppend::Block(note)); }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The noted append (NotedAppend::Append) and, in the same round, the bare one: the same
// bytes through DurableAppend::Append with the same note written to the record before them.
// The record is removed after each (its owner closes it), untimed.
void BM_NotedAppend(benchmark::State &state) {
    const TGround ground(int(state.range(0)), int(state.range(1)));
    const QString path = ground.tohyo + QLatin1Char('/') + kLog;
    const NotedAppend::Noter noter = [&](const NotedAppend::TNote &note) { return ground.Note(note); };
    const DurableAppend::BeforeWrite bare = [&](const DurableAppend::TPlace &place) -> DurableAppend::TNoted {
        NotedAppend::TNote note;
        note.file = kLog;
        note.offset = place.offset;
        note.device = place.device;
        note.inode = place.inode;
        note.born = place.born;
        note.bytes = kVote;
        return ground.Note(note);
    };
    std::vector<double> notedMs, bareMs, ratio;
    bool failed = false;
    for (auto _ : state) {
        const auto timeNoted = [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= NotedAppend::Append(ground.tohyo, kLog, kVote, noter) != DurableAppend::Result::Written;
            return Millis(std::chrono::steady_clock::now() - start);
        };
        const auto timeBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= DurableAppend::Append(path, kVote, nullptr, bare) != DurableAppend::Result::Written;
            return Millis(std::chrono::steady_clock::now() - start);
        };
        // Which goes first changes every round, so that neither always finds the disk warmer.
        double noted = 0, plain = 0;
        if (notedMs.size() % 2) {
            plain = timeBare();
            QFile::remove(ground.record);
            noted = timeNoted();
        } else {
            noted = timeNoted();
            QFile::remove(ground.record);
            plain = timeBare();
        }
        QFile::remove(ground.record);
        state.SetIterationTime(noted / 1e3);
        notedMs.push_back(noted);
        bareMs.push_back(plain);
        ratio.push_back(noted / std::max(plain, 1e-3));
    }
    if (failed)
        state.SkipWithError("an append was not written");
    state.counters["noted_ms"] = Median(notedMs);
    state.counters["bare_ms"] = Median(bareMs);
    state.counters["ratio"] = Median(ratio);
    // The first noted append of the process reads every note file (later ones only what
    // changed): what a start's first vote pays.
    state.counters["first_ms"] = notedMs.empty() ? 0 : notedMs.front();
}
// {open notes, unfolded vote logs}
BENCHMARK(BM_NotedAppend)
    ->ArgNames({"notes", "logs"})
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({0, 5000})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
