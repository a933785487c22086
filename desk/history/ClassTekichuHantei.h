#pragma once
// The hit judgment of the betting history: a history line's bet is expanded into its
// single combinations, counted, and compared with the race's payout record (hits and
// payout, refunded combinations and refund). One object serves one judging run: each
// payout file is read once, on first use.
#include <QString>

#include "desk/history/ClassHaraimodoshiIndex.h"
#include "data/ClassKaimeCube.h"

class TErrorLog;

class TTekichuHantei {
public:
    // dbDir: the data folder holding JRA/HR.DAT and NAR/HR.DAT; empty takes the settings'.
    explicit TTekichuHantei(TErrorLog &errorLog, const QString &dbDir = QString());

    // Expands a bet into the cube. A failure (a flag string shorter than 18 characters)
    // writes an error entry "投票履歴 - 買い目展開" and leaves the cube as it stands.
    void TenkaiKaime(int betType, const QString &method, const QStringList &masks, int multi);

    // Judges one history line and returns it: unchanged when it has no selection; padded
    // to 24 fields when already judged; with the combination count and the purchase
    // amount filled but not judged when the race has no payout record yet; judged
    // otherwise (field 17 "1", hits, payout, refunds, refund), each combination charged
    // paid and refunded at most once. A line that cannot be judged or totalled as it
    // stands (a field that is not sound, TohyoRireki::CheckHistoryFields, or more
    // combinations than it was charged for) comes back exactly as it came, with the
    // reason in *refusal and no error entry: the caller leaves it out and reports it.
    // Any other failure (a payout record that cannot be read as one, an amount beyond 64
    // bits) writes an error entry "投票履歴 - 的中判定" and returns the line as it came.
    QString HanteiTekichu(const QString &line, QString *refusal = nullptr);

    const TKaimeCube &Cube() const { return cube_; }
    THaraimodoshiIndex &Payouts() { return payouts_; }

private:
    QString Judge(const QString &line, QString &refusal);

    TErrorLog &errorLog_;
    TKaimeCube cube_;
    THaraimodoshiIndex payouts_;
};
