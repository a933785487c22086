// The road of the milestone list from end to end: the program runs (RunProgram, the whole
// of main) offscreen on a generated day with the clock fixed; once its start-up has ended
// the test reads the milestone list by object names, clicks a person's row and the bird,
// reads the race list, opens the race card of the first race and fetches its odds, marks two
// horses for a quinella box and presses the bet button, ends the program by SIGTERM and checks
// the list, the card, the combination list and the archive against what the generated day
// promises. In process, so that the test can reach the window's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <csignal>
#include <map>
#include <vector>

#include "data/ClassRace.h"
#include "data/UnitCodeTables.h"
#include "desk/app/FormMain.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/e2e/support/ProgramHarness.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/hanarei-sample/ClassSampleDay.h"

namespace {

using E2E::kDay;

struct TArchiveLine {
    QString text;  // column 0
    QString tweet; // column 3
};

QStringList Column(const TAdvGrid *grid, int col) {
    QStringList out;
    for (int row = 1; row < grid->RowCount(); ++row)
        out << grid->Cell(col, row);
    return out;
}

QString Key(const TSamplePerson &p) { return QString::fromLatin1(p.MasterType() + p.code); }

// The races of today of a jockey or trainer of the sample day, in the race list's order.
std::vector<const TSampleRace *> PersonRaces(const TSampleDay &day, int person) {
    std::vector<const TSampleRace *> races;
    for (const TSampleRace &race : day.Races()) {
        if (race.date != kDay)
            continue;
        for (const TSampleRunner &r : race.runners) {
            if (r.jockey == person || r.trainer == person) {
                races.push_back(&race);
                break;
            }
        }
    }
    return races;
}

// The race list rows the program must show for those races.
QStringList ExpectedRaces(const std::vector<const TSampleRace *> &races) {
    QStringList rows;
    for (const TSampleRace *race : races)
        rows << GetJomeiRyaku(QString::number(race->course)) + QString::asprintf("%2dR ", race->number) +
                    race->post.toString(QStringLiteral("hh:mm"));
    return rows;
}

// What the race card shows of its runners: horse number, name and win odds cells.
struct TCardRow {
    QString number, name, odds;
};

TEST(MemoryListProgram, SampleDayListClickTweetAndArchive) {
    TestSupport::TTempHome home;
    const E2E::TSampleDayFiles sample;
    ASSERT_TRUE(sample.IsValid());
    const TSampleDay &day = sample.Day();

    // What the list must say of each person: promised lines by key.
    std::multimap<QString, TSamplePromise> promised;
    for (const TSamplePromise &p : day.Promises())
        promised.emplace(Key(day.People().at(static_cast<size_t>(p.person))), p);

    QStringList shownKeys, shownTexts, raceRows, expectedRaceRows;
    const TSampleRace *cardRace = nullptr;
    std::vector<TCardRow> cardRows;
    bool cardShown = false;
    std::vector<TKaimeRow> kaime;
    std::vector<int> boxed;
    QString message;
    QUrl tweet;
    QString clickedTweetText;
    bool reached = false;
    const int code = E2E::RunProgramAfterStartUp([&] {
        auto *grid = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdMemoryList"));
        auto *races = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdRaceList"));
        auto *memo = frmMain->findChild<QPlainTextEdit *>(QStringLiteral("memMain"));
        if (grid && races && memo) {
            shownKeys = Column(grid, 1);
            shownTexts = Column(grid, 0);
            message = memo->toPlainText();
            // The first hundred reached today: a click on the name, then on the bird.
            for (int row = 1; row < grid->RowCount(); ++row) {
                const auto it = promised.find(grid->Cell(1, row));
                if (it == promised.end() || !grid->Cell(0, row).endsWith(QStringLiteral("勝達成！")))
                    continue;
                const std::vector<const TSampleRace *> personRaces = PersonRaces(day, it->second.person);
                expectedRaceRows = ExpectedRaces(personRaces);
                emit grid->cellClicked(0, row);
                raceRows = Column(races, 0);
                // The first race of the list opens its card; the odds button fetches its odds.
                auto *card = frmMain->findChild<TAdvGrid *>(QStringLiteral("grdDenmaMain"));
                auto *oddsButton = frmMain->findChild<QPushButton *>(QStringLiteral("btnOddsGet"));
                auto *right = frmMain->findChild<QWidget *>(QStringLiteral("pnlMainRight"));
                if (card && oddsButton && right && !personRaces.empty() && races->RowCount() > 1) {
                    cardRace = personRaces.front();
                    emit races->cellClicked(0, 1);
                    oddsButton->click();
                    cardShown = right->isVisible() && card->isVisible();
                    for (int r = 1; r < card->RowCount(); ++r)
                        cardRows.push_back({card->Cell(1, r), card->Cell(5, r), card->Cell(12, r)});
                    // 馬連 ボックス with the first two horses that run, then the bet button.
                    auto *kakeshiki = frmMain->findChild<QComboBox *>(QStringLiteral("cboKakeshiki"));
                    auto *hoshiki = frmMain->findChild<QComboBox *>(QStringLiteral("cboHoshiki"));
                    auto *tohyo = frmMain->findChild<QPushButton *>(QStringLiteral("btnTohyo"));
                    if (kakeshiki && hoshiki && tohyo) {
                        kakeshiki->setCurrentIndex(2);
                        emit kakeshiki->activated(2);
                        hoshiki->setCurrentIndex(1);
                        emit hoshiki->activated(1);
                        for (int r = 1; r < card->RowCount() && boxed.size() < 2; ++r) {
                            if (card->ToggleCheckBox(2, r))
                                boxed.push_back(r);
                        }
                        tohyo->click();
                        for (int i = 1; i <= frmMain->Race()->KaimeCount(); ++i)
                            kaime.push_back(frmMain->Race()->Kaime(i));
                    }
                }
                clickedTweetText = grid->Cell(3, row);
                emit grid->cellClicked(2, row);
                if (!TestSupport::Dialogs().urls.isEmpty())
                    tweet = TestSupport::Dialogs().urls.last();
                break;
            }
        }
        std::raise(SIGTERM);
    }, &reached);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the start-up did not end";
    EXPECT_EQ(frmMain, nullptr);

    // The list: every promised line of a JRA person; local ones come with the local-racing
    // import. Nothing else.
    ASSERT_FALSE(shownKeys.isEmpty()) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("関係するレースがある場合はクリックすると表示"))) << message.toStdString();
    for (const auto &[key, promise] : promised) {
        const bool jra = day.People().at(static_cast<size_t>(promise.person)).IsJRA();
        if (jra || shownKeys.contains(key)) {
            EXPECT_TRUE(shownKeys.contains(key)) << key.toStdString();
        }
    }
    for (const QString &key : shownKeys)
        EXPECT_TRUE(promised.count(key)) << "not promised: " << key.toStdString();

    // The click listed that person's races of today, and the bird opened the post.
    ASSERT_FALSE(expectedRaceRows.isEmpty());
    EXPECT_EQ(raceRows, expectedRaceRows);

    // The race list's click opened the card of its first race: every generated runner with
    // its number, its name and the odds the button fetched (or its scratch text).
    ASSERT_NE(cardRace, nullptr);
    EXPECT_TRUE(cardShown);
    ASSERT_EQ(cardRows.size(), cardRace->runners.size());
    int withOdds = 0;
    for (const TSampleRunner &h : cardRace->runners) {
        SCOPED_TRACE(h.number);
        const TCardRow &row = cardRows.at(static_cast<size_t>(h.number - 1));
        EXPECT_TRUE(row.number.contains(QStringLiteral(">%1</p>").arg(h.number))) << row.number.toStdString();
        EXPECT_TRUE(row.name.contains(h.horse.toHtmlEscaped())) << row.name.toStdString();
        const int odds = cardRace->odds.win.at(static_cast<size_t>(h.number - 1));
        if (!h.Runs()) {
            EXPECT_EQ(row.odds, GetIjoKubunName(h.abnormality));
        } else if (odds > 0 && ++withOdds) {
            EXPECT_TRUE(row.odds.contains(QStringLiteral(">") + QString::asprintf("%5.1f", odds / 10.0) + QStringLiteral("<")))
                << row.odds.toStdString();
        }
    }
    EXPECT_GT(withOdds, 0);

    // Two horses in a quinella box make exactly one combination.
    ASSERT_EQ(boxed.size(), 2u);
    ASSERT_EQ(kaime.size(), 1u);
    EXPECT_EQ(kaime.front().Kakeshiki, 4);
    EXPECT_EQ(kaime.front().First, boxed[0]);
    EXPECT_EQ(kaime.front().Second, boxed[1]);
    ASSERT_TRUE(tweet.isValid());
    EXPECT_EQ(tweet.toString(QUrl::RemoveQuery), QStringLiteral("https://twitter.com/intent/tweet"));
    const QString posted = QUrlQuery(tweet).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    QString expectedPost = clickedTweetText;
    expectedPost.replace(QStringLiteral("　　"), QStringLiteral("　"));
    expectedPost.replace(QStringLiteral("達成！"), QStringLiteral("達成おめでとうございます！"));
    EXPECT_EQ(posted, expectedPost + QStringLiteral(" #keiba"));
    EXPECT_TRUE(posted.endsWith(QStringLiteral("勝達成おめでとうございます！ #keiba"))) << posted.toStdString();
    EXPECT_TRUE(tweet.toEncoded().endsWith("%20%23keiba"));

    // The archive of the shut-down: one line per row, as shown, in CP932 with CR LF.
    QFile archive(home.AppDir() + QStringLiteral("/Data/2024/20240503_20240503_1230.txt"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly)) << archive.fileName().toStdString();
    bool ok = false;
    const QString text = Sjis::Decode(archive.readAll(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), shownKeys.size());
    std::multimap<QString, TArchiveLine> archived;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char(','));
        ASSERT_EQ(parts.size(), 3) << lines.at(i).toStdString();
        EXPECT_EQ(parts.at(0), shownTexts.at(i));
        EXPECT_EQ(parts.at(1), shownKeys.at(i));
        archived.emplace(parts.at(1), TArchiveLine{parts.at(0), parts.at(2)});
    }

    // Each promise has its line: birthdays with the note of today's rides, milestones
    // with the period, achieved ones with their winning race, reaches with what is left.
    for (const auto &[key, promise] : promised) {
        if (!archived.count(key))
            continue; // a local person without the local-racing import (checked above)
        const TSamplePerson &person = day.People().at(static_cast<size_t>(promise.person));
        SCOPED_TRACE(key.toStdString());
        const auto range = archived.equal_range(key);
        bool found = false;
        for (auto it = range.first; it != range.second && !found; ++it) {
            const QString &t = it->second.text;
            if (!t.startsWith(person.shortName))
                continue;
            if (promise.birthday) {
                found = t.contains(QStringLiteral("歳　誕生日！")) &&
                        t.endsWith(QStringLiteral("本日競走あり！")) == promise.runsToday &&
                        it->second.tweet.endsWith(QStringLiteral("歳　お誕生日おめでとうございます！")) &&
                        it->second.tweet.startsWith(QString(person.fullName).remove(QStringLiteral("　")));
                continue;
            }
            const QString period = promise.period == 'H' ? QStringLiteral("本年") : QStringLiteral("通算");
            if (promise.achieved)
                found = t.contains(QStringLiteral("Ｒで")) && t.contains(period) && t.endsWith(QStringLiteral("勝達成！"));
            else
                found = t.contains(QStringLiteral("　") + period) &&
                        t.endsWith(QStringLiteral("勝まであと") + QString::asprintf("%2d", 100 - promise.total) +
                                   QStringLiteral("勝！"));
        }
        EXPECT_TRUE(found) << "period " << promise.period << ", achieved " << promise.achieved;
    }
}

} // namespace
