// The sample-day generator: everything it writes is read back and checked the way the
// program will use it (SampleValidator.h), and the same options write the same bytes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/tools/SampleValidator.h"
#include "tools/hanarei-sample/ClassSampleDay.h"
#include "tools/hanarei-sample/ClassSampleWriter.h"

namespace {

// The promises of the generator in the validator's words.
void Promised(const TSampleDay &day, QSet<QString> &birthdays, QSet<QString> &milestones) {
    // Each promise becomes the text line the validator would write for it. The test compares whole
    // sets, so the words and their order must match the validator's exactly; a changed word on one
    // side fails every day case that has such a promise.
    for (const TSamplePromise &p : day.Promises()) {
        // p.person is an index into People(), not a person's code; at() throws on an index out of
        // range.
        const TSamplePerson &person = day.People().at(static_cast<size_t>(p.person));
        if (p.birthday)
            birthdays.insert(SampleValidator::Line(person.MasterType(), person.code,
                                                   p.runsToday ? QStringLiteral("birthday runs") : QStringLiteral("birthday idle")));
        else
            milestones.insert(SampleValidator::Line(person.MasterType(), person.code,
                                                    QStringLiteral("%1 %2 %3").arg(p.period).arg(p.total)
                                                        .arg(p.achieved ? QStringLiteral("achieved") : QStringLiteral("reach"))));
    }
}

// Counts the lines that start with kind and end with what. An empty what matches every ending, so
// the caller can count running and idle birthdays together.
int Count(const QSet<QString> &lines, const QString &kind, const QString &what) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString &l) {
        return l.startsWith(kind) && l.endsWith(what);
    }));
}

// One start of the generator: date as yyyyMMdd and time as HH:mm, both parsed in the test. The
// name becomes the suffix of the test's name, so it has to be letters and digits without spaces.
struct DayCase {
    const char *name;
    const char *date;
    const char *time;
    bool achievedExpected; // races with results exist at both services
};

class SampleDayTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(SampleDayTest, EverythingWrittenReadsBackAsPromised) {
    const DayCase &c = GetParam();
    TSampleOptions options;
    options.date = QDate::fromString(QString::fromLatin1(c.date), QStringLiteral("yyyyMMdd"));
    options.time = QTime::fromString(QString::fromLatin1(c.time), QStringLiteral("HH:mm"));
    const TSampleDay day(options);
    const TSampleWriter writer(day);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jv = dir.filePath(QStringLiteral("jv")), nv = dir.filePath(QStringLiteral("nv"));
    TSampleWriter::Write(jv, writer.JVFiles());
    TSampleWriter::Write(nv, writer.NVFiles());

    // The validator gets the same date and time as the generator, because which races already have
    // results depends on the clock.
    const SampleValidator::TResult r = SampleValidator::Validate(jv, nv, options.date, options.time);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    // 72 races on the day itself, with the numbers of meetings left at their defaults.
    EXPECT_EQ(r.todayRaces, 12 * 6);

    QSet<QString> birthdays, milestones;
    Promised(day, birthdays, milestones);
    // Equality checks both directions: a promise missing from the files fails, and so does a
    // birthday found in them that was never promised.
    EXPECT_EQ(r.birthdays, birthdays);
    EXPECT_EQ(r.milestones, milestones) << QStringList(r.milestones.values()).join(QLatin1Char('\n')).toStdString();

    // The day is interesting: birthdays of riders and trainers, reaches at every master,
    // and hundreds reached today once races have results.
    EXPECT_GE(Count(birthdays, QStringLiteral("KS"), QStringLiteral("runs")), 2);
    EXPECT_GE(Count(birthdays, QStringLiteral("KS"), QStringLiteral("idle")), 1);
    // Each of the four masters needs its own birthday and reach. Hundreds achieved depend on the
    // clock: at 08:00 nothing has been run, so even one would be wrong.
    for (const char *kind : {"KS", "CH", "NK", "NC"}) {
        SCOPED_TRACE(kind);
        EXPECT_GE(Count(birthdays, QString::fromLatin1(kind), QStringLiteral("")), 1);
        EXPECT_GE(Count(milestones, QString::fromLatin1(kind), QStringLiteral("reach")), 1);
        if (c.achievedExpected)
            EXPECT_GE(Count(milestones, QString::fromLatin1(kind), QStringLiteral("achieved")), 1);
        else
            EXPECT_EQ(Count(milestones, QString::fromLatin1(kind), QStringLiteral("achieved")), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Days, SampleDayTest,
    ::testing::Values(DayCase{"SundayAfternoon", "20240602", "16:10", true},
                      DayCase{"LeapDayBeforeTheFirstRace", "20240229", "08:00", false},
                      DayCase{"NewYearsEveEvening", "20241231", "21:30", true}),
    [](const ::testing::TestParamInfo<DayCase> &info) { return std::string(info.param.name); });

// Started at any hour up to 22:00 (when the program leaves local racing out), the day has
// races of both services still on sale, every card keeps its order and gaps within the
// day, and the morning's layout (JRA from 09:50) holds until the afternoon.
TEST(SampleDay, StartedAtAnyHourHasRacesOfBothServicesOnSale) {
    // Earliest post of the day's races at one course, or a null time when it has none. The
    // isValid() test is needed to take the first race: a null QTime sorts before every valid one,
    // so no post would be less than it.
    const auto firstPost = [](const TSampleDay &day, int course) {
        QTime first;
        for (const TSampleRace &race : day.Races())
            if (race.date == day.Options().date && race.course == course && (!first.isValid() || race.post < first))
                first = race.post;
        return first;
    };
    for (const char *time : {"00:05", "09:00", "13:59", "16:09", "16:30", "19:50", "20:41", "21:00", "21:59"}) {
        SCOPED_TRACE(time);
        TSampleOptions options;
        options.date = QDate(2024, 6, 2);
        options.time = QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm"));
        const TSampleDay day(options);
        int jraOnSale = 0, narOnSale = 0;
        for (const TSampleRace &race : day.Races()) {
            // Races() also holds races of other dates, which say nothing about what is on sale
            // now.
            if (race.date != options.date)
                continue;
            // A race has results only when its post is strictly before the clock. One posting at
            // that very minute has none yet, and is not counted as on sale below either.
            EXPECT_EQ(race.results, race.post < options.time) << race.Key().constData();
            if (race.post > options.time)
                ++(race.IsNAR() ? narOnSale : jraOnSale);
        }
        EXPECT_GE(jraOnSale, 2);
        EXPECT_GE(narOnSale, 2);
        EXPECT_GT(day.LastPost(false), options.time);
        EXPECT_GT(day.LastPost(true), options.time);
        // Checked for 00:05, 09:00 and 13:59; from 16:09 on, the first post may move.
        if (options.time.hour() < 14) {
            EXPECT_EQ(firstPost(day, 5), QTime(9, 50));
        }
        // The same date and time lay the day out the same way.
        const TSampleDay again(options);
        // Stops here on a difference in size, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(again.Races().size(), day.Races().size());
        for (size_t i = 0; i < day.Races().size(); ++i)
            EXPECT_EQ(again.Races().at(i).post, day.Races().at(i).post);
    }
    // Later than that a card still ends before midnight.
    TSampleOptions late;
    late.date = QDate(2024, 6, 2);
    late.time = QTime(23, 30);
    const TSampleDay day(late);
    // Race 1 is left out because the entry before it is not an earlier race of its card.
    for (const TSampleRace &race : day.Races())
        if (race.date == late.date && race.number > 1) {
            // The address difference gives the race's index, and one less is the race before it.
            // This needs Races() to return the same contiguous container on each call, with a
            // card's races stored in order. A post running past midnight would show here: 00:05
            // after 23:55 compares as earlier.
            EXPECT_GT(race.post, day.Races().at(static_cast<size_t>(&race - day.Races().data() - 1)).post) << race.Key().constData();
        }
}

TEST(SampleDay, SameOptionsWriteTheSameBytesAndAnotherDateDoesNot) {
    TSampleOptions options;
    options.date = QDate(2024, 6, 2);
    options.time = QTime(13, 30);
    options.jraMeetings = 1;
    options.narMeetings = 1;
    // The temporary day lives until the end of the full expression, so it is still there while
    // JVFiles() runs.
    const auto first = TSampleWriter(TSampleDay(options)).JVFiles();
    const TSampleDay again(options);
    EXPECT_TRUE(first == TSampleWriter(again).JVFiles());
    EXPECT_TRUE(TSampleWriter(again).NVFiles() == TSampleWriter(TSampleDay(options)).NVFiles());

    // Only the date changes. The file names compared below carry the day before each date,
    // 20240601 and 20240608, so each result is asked for its own key.
    options.date = QDate(2024, 6, 9);
    const auto other = TSampleWriter(TSampleDay(options)).JVFiles();
    EXPECT_NE(first.value(QStringLiteral("stored/RCOV/20240601180000_KS.txt")),
              other.value(QStringLiteral("stored/RCOV/20240608180000_KS.txt")));
}

TEST(SampleDay, WritingKeepsTheStandInSettingsButRenewsTheData) {
    TSampleOptions options;
    options.date = QDate(2024, 6, 2);
    options.jraMeetings = 1;
    options.narMeetings = 1;
    const TSampleDay day(options);
    const TSampleWriter writer(day);
    QTemporaryDir dir;
    const QString nv = dir.path();
    QDir().mkpath(nv + QStringLiteral("/rakuten"));
    // Two settings files and one data file are put in place before the writer runs, all with the
    // same text, so that what survives can be told from what is renewed.
    for (const char *name : {"link.ini", "rakuten/balance.ini", "rt/0B15/20240602.txt"}) {
        QFile f(nv + QLatin1Char('/') + QLatin1String(name));
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\r\n");
    }
    TSampleWriter::Write(nv, writer.NVFiles());
    // A file that cannot be opened reads as empty, so a settings file deleted by the writer fails
    // the comparison too.
    auto read = [&](const char *name) {
        QFile f(nv + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read("link.ini"), "kept\r\n");
    EXPECT_EQ(read("rakuten/balance.ini"), "kept\r\n");
    EXPECT_EQ(read("rt/0B15/20240602.txt"), writer.NVFiles().value(QStringLiteral("rt/0B15/20240602.txt")));
    // This file was not there before, so the writer made it. Finding the hash first also shows
    // that the next check does not pass merely because the file is empty.
    EXPECT_TRUE(read("rakuten/accounts.ini").contains("pin=sha256:"));
    EXPECT_FALSE(read("rakuten/accounts.ini").contains(TSampleWriter::kAccounts[0].password));
}

TEST(SampleDay, RefusesOptionsOutsideTheRacecourseCodes) {
    TSampleOptions options;
    options.date = QDate(2024, 6, 2);
    options.jraMeetings = 11; // JRA racecourses are 01-10
    // The braces matter: TSampleDay(options) as a statement would declare a new variable named
    // options instead of building a day from this one.
    EXPECT_THROW(TSampleDay{options}, std::invalid_argument);
    // Back to an accepted count, so that the second exception can come only from the null date.
    options.jraMeetings = 3;
    options.date = QDate();
    EXPECT_THROW(TSampleDay{options}, std::invalid_argument);
}

} // namespace
