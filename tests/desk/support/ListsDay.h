#pragma once
// A small day of racing data for the tests of the milestone list and the race list: the
// six record files in a temporary folder, records added through builders and committed
// at once, and the milestone object reading them.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "data/ClassRecordStore.h"
#include "desk/milestones/ClassCongratulations.h"

namespace TestSupport {

// A current master record ("KS", "CH", "NK" or "NC") with the full name "山田　太郎", the
// short name "山田太郎" and first places this year and over the career.
QByteArray ListsMaster(const QByteArray &type, const QByteArray &code, int honFirst, int ruiFirst,
                       const QByteArray &birth = "19800101");
// A runner record of a race of a day (course and race numbers), with jockey, trainer and
// finish (0: no result yet).
QByteArray ListsRunner(const QByteArray &date, int course, int race, int horse, const QByteArray &jockey,
                       const QByteArray &trainer, int finish = 0);
// A race record with its post time "hhnn".
QByteArray ListsRace(const QByteArray &date, int course, int race, const QByteArray &hhmm);

class TListsDay {
public:
    // dbDir: the data folder; a temporary one when empty.
    explicit TListsDay(const QString &dbDir = QString());
    // Stages a record in the file of its type.
    TListsDay &Add(const QByteArray &rec);
    // Commits every file; with refresh the milestone object reads the day again.
    TCongratulations &Commit(bool refresh = true);
    TRecordStore &Store() { return store_; }
    TCongratulations &C() { return congrats_; }

private:
    QTemporaryDir dir_;
    TRecordStore store_;
    TCongratulations congrats_;
};

} // namespace TestSupport
