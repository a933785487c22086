/*
 * Writes race and odds records as fixed-width lines and reads them back through TRace. The Put
 * methods come first, then LoadRace, then a Mark method, because loading needs the files in place
 * and the combination table is built from the marks.
 */
#include "tests/desk/navi/support/NaviRace.h"

#include "data/ClassRace.h"
#include "data/ClassRecordBuilder.h"

namespace TestSupport {

namespace {

// Pads with zeros on the left but never cuts, so a value longer than len would overrun its field.
QByteArray Digits(int value, int len) { return QByteArray::number(value).rightJustified(len, '0'); }

QString CourseText(int course) { return QString::number(course).rightJustified(2, u'0'); }

} // namespace

void NaviRaceEnvironment::PutRace(int course, int race, int runners) {
    PutRecords({RaceRecord(course, race, runners).Build()});
}

void NaviRaceEnvironment::PutWinOdds(int course, int race, const QList<int> &winTenths, char kind) {
    TRecordBuilder b = OddsLine(1, course, race, kRaceYmd, kind);
    // Each entry takes 8 places: horse 2 at 4.0 gives 02004002 at position 52.
    for (int h = 1; h <= winTenths.size(); ++h)
        b.Set(44 + 8 * (h - 1), Digits(h, 2) + Digits(winTenths[h - 1], 4) + Digits(h, 2));
    WriteLines(OddsFile(course > 10, 1), {b.Build()});
}

void NaviRaceEnvironment::PutTrifectaOdds(int course, int race, int runners) {
    WriteLines(OddsFile(course > 10, 1), {OddsLine(1, course, race).Build()});
    TRecordBuilder b = OddsLine(6, course, race);
    int i = 0;
    for (int x = 1; x <= runners; ++x) {
        for (int y = 1; y <= runners; ++y) {
            for (int z = 1; z <= runners; ++z) {
                // Skipped triples use no index, so the entries stay contiguous: 01-02-03 at 41,
                // 01-02-04 at 58, and 120 in all for 6 runners.
                if (x == y || y == z || x == z)
                    continue;
                b.Set(41 + 17 * i, Digits(x, 2) + Digits(y, 2) + Digits(z, 2) + Digits(100 + i, 7) + Digits(i + 1, 4));
                ++i;
            }
        }
    }
    WriteLines(OddsFile(course > 10, 6), {b.Build()});
}

std::unique_ptr<TRace> NaviRaceEnvironment::LoadRace(int course, int race, bool loadOdds) {
    auto r = std::make_unique<TRace>(store_.get());
    r->SetRace(kRaceDate, CourseText(course), static_cast<quint8>(race));
    // EXPECT only records a failure, so the model is returned even when loading fails.
    EXPECT_EQ(r->LoadRaceInfoFromText(), 0);
    if (loadOdds) {
        EXPECT_EQ(course > 10 ? r->LoadNAROdds() : r->LoadJRAOdds(), 0);
    }
    return r;
}

void NaviRaceEnvironment::MarkWin(TRace &race, const QList<int> &horses) {
    race.ClearMarks();
    for (int h : horses)
        race.Member(h).Marks = {1, 0, 0};
    race.MakeKaimeList(0, 0);
}

void NaviRaceEnvironment::MarkTrifectaBox(TRace &race) {
    race.ClearMarks();
    for (int h = 1; h <= race.RunnerCount(); ++h)
        race.Member(h).Marks = {1, 1, 1};
    race.MakeKaimeList(6, 0);
}

int FakeOddsService::RequestSokuhoOdds(bool local, const QString &course, int race, const QDate &date) {
    calls << QStringLiteral("%1 %2 %3 %4").arg(local).arg(course).arg(race).arg(date.toString("yyyyMMdd"));
    // Runs before the result is returned, so a caller that then loads the odds finds what the hook
    // wrote.
    if (onRequest)
        onRequest();
    return result;
}

} // namespace TestSupport
