// The milestone list and the race list on the main window's controls, offscreen: filling,
// pictures, messages, clicks, the tweet page and the archive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/milestones/FrameMemoryList.h"
#include "desk/milestones/FrameRaceList.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/ui/AdvGrid.h"
#include "tests/support/DialogRecorder.h"
#include "tests/desk/support/ListsDay.h"
#include "tests/support/TempHome.h"

using TestSupport::ListsMaster;
using TestSupport::ListsRace;
using TestSupport::ListsRunner;
using TestSupport::TListsDay;

namespace {

// The same day appears as a date for the clock and as eight digits for the records; both must
// agree, or the races would not count as today's.
const QDate kDay(2024, 6, 2);
const QByteArray kToday = "20240602";

// The controls of the main window that the two lists use, built the way the window builds
// them (object names), and the two frames on them.
class ListsFrameTest : public ::testing::Test {
protected:
    // The globals are set before any frame exists, because the frames are created later in Open
    // and work with Config and ErrorLog. The dialog recorder is shared between tests, so addresses
    // and messages of an earlier test are dropped here.
    void SetUp() override {
        Clock::SetNow(QDateTime(kDay, QTime(12, 0)));
        config_ = std::make_unique<TConfig>();
        Config = config_.get();
        config_->MemoryWinCount = 5;
        config_->TweetIntentUrl = QStringLiteral("https://twitter.com/intent/tweet");
        errorLog_ = std::make_unique<TErrorLog>();
        ErrorLog = errorLog_.get();
        TestSupport::ResetDialogs();

        auto *layout = new QVBoxLayout(&window_);
        c_.memMain = add<QPlainTextEdit>("memMain");
        c_.btnDispLatestInfo = add<QPushButton>("btnDispLatestInfo");
        c_.pnlMainMemory = add<QWidget>("pnlMainMemory");
        c_.grdMemoryList = add<TAdvGrid>("grdMemoryList");
        c_.pnlMainRaceList = add<QWidget>("pnlMainRaceList");
        c_.grdRaceList = add<TAdvGrid>("grdRaceList");
        c_.pnlMainRight = add<QWidget>("pnlMainRight");
        c_.chkAllRaceList = add<QCheckBox>("chkAllRaceList");
        // This widget is not among the controls handed over; the frame gets only its parent,
        // through betControlsParent, and has to find it from there.
        betControl_ = add<QWidget>("btnTohyo");
        for (QWidget *w : window_.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            layout->addWidget(w);
        c_.betControlsParent = &window_;
        // Collects what the frames report as exceptions, so a test can demand that a click went
        // through without one.
        c_.reportException = [this](const QString &m) { exceptions_ << m; };
        // isVisible() is true only if all ancestors are visible too, so without a shown window the
        // visibility checks on the panels could not succeed.
        window_.show();
    }
    // The milestone frame was built with a reference to the race frame and therefore goes first.
    // Congratulations points into a day that is local to the test body, so it must not stay set
    // for the next test.
    void TearDown() override {
        memory_.reset();
        races_.reset();
        Congratulations = nullptr;
        ErrorLog = nullptr;
        Config = nullptr;
        Clock::SetNow(QDateTime());
    }

    // The window becomes the parent and owner of the widget; c_ and the tests only hold plain
    // pointers to it.
    template <class W> W *add(const char *name) {
        auto *w = new W(&window_);
        w->setObjectName(QLatin1String(name));
        return w;
    }

    // The frames over a committed day.
    void Open(TListsDay &day) {
        // The day is committed before the frames are built on it. They keep a pointer to its
        // store, so the day has to live as long as they are used.
        day.Commit();
        Congratulations = &day.C();
        TRecordStore *store = &day.Store();
        races_ = std::make_unique<TRaceListFrame>(c_, [store] { return store; });
        // The day of the list comes from this function and not from the clock; the archive test
        // relies on the difference.
        memory_ = std::make_unique<TMemoryListFrame>(c_, *races_, [] { return QStringLiteral("20240602"); });
        // Takes out the wait around the tweet page so that a click is finished when emit returns.
        memory_->SetTweetWait(0);
        // Starts with hidden panels and a disabled button, so the tests can see that the frames
        // themselves show and enable them.
        c_.pnlMainMemory->hide();
        c_.pnlMainRaceList->hide();
        c_.btnDispLatestInfo->setEnabled(false);
    }

    // A day: jockey 01001 with a birthday who rides Tokyo 5R and 11R, trainer 01002
    // reaching his 100th career win in 5R (two runners there).
    static void FillDay(TListsDay &day) {
        // Trainer 01002 has 99 wins and the winner of Tokyo 5R, so the milestone is 99 + 1 = 100.
        // Jockey 01001 goes from 150 to 151 and stays a birthday row only. The Ohi race belongs to
        // neither of them and shows up only in the list of all races.
        day.Add(ListsMaster("KS", "01001", 10, 150, "19800602"))
            .Add(ListsMaster("CH", "01002", 10, 99))
            .Add(ListsRace(kToday, 5, 5, "1215"))
            .Add(ListsRace(kToday, 5, 11, "1540"))
            .Add(ListsRace(kToday, 44, 1, "1400"))
            .Add(ListsRunner(kToday, 5, 5, 1, "01001", "01002", 1))
            .Add(ListsRunner(kToday, 5, 5, 2, "01003", "01002", 2))
            .Add(ListsRunner(kToday, 5, 11, 3, "01001", "01004", 0))
            .Add(ListsRunner(kToday, 44, 1, 1, "05001", "A0001", 0));
    }

    // Row 0 is the heading, so the result holds the data rows only, and index 0 is grid row 1.
    QStringList Column(TAdvGrid *grid, int col) const {
        QStringList out;
        for (int row = 1; row < grid->RowCount(); ++row)
            out << grid->Cell(col, row);
        return out;
    }

    // Declared first, so it is constructed before the config, the window and the frames and
    // destroyed after them.
    TestSupport::TTempHome home_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TErrorLog> errorLog_;
    QWidget window_;
    QWidget *betControl_ = nullptr;
    TMainListControls c_;
    std::unique_ptr<TRaceListFrame> races_;
    std::unique_ptr<TMemoryListFrame> memory_;
    QStringList exceptions_;
};

TEST_F(ListsFrameTest, FillsTheListWithBirdsAndTheHint) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();

    TAdvGrid *grid = c_.grdMemoryList;
    // The four columns are list text, key, bird and tweet text. Key and tweet text have width 0:
    // they are hidden from the user but still read by the clicks and the archive.
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("本日の記念"));
    EXPECT_EQ(grid->Cell(2, 0), QStringLiteral("呟く"));
    EXPECT_EQ(grid->ColWidth(0), 368);
    EXPECT_EQ(grid->ColWidth(1), 0);
    EXPECT_EQ(grid->ColWidth(2), 52);
    EXPECT_EQ(grid->ColWidth(3), 0);
    EXPECT_EQ(Column(grid, 0),
              (QStringList{QStringLiteral("山田太郎騎手　　祝！44歳　誕生日！　本日競走あり！"),
                           QStringLiteral("山田太郎調教師　東京 5Ｒで中央競馬通算 100勝達成！")}));
    // Cell takes the column first and then the row, as does cellClicked.
    EXPECT_EQ(Column(grid, 1), (QStringList{QStringLiteral("KS01001"), QStringLiteral("CH01002")}));
    EXPECT_EQ(grid->Cell(3, 2), QStringLiteral("山田太郎調教師　東京 5Ｒで中央競馬通算 100勝達成！"));
    EXPECT_TRUE(grid->HasPicture(2, 1));
    EXPECT_TRUE(grid->HasPicture(2, 2));
    // Row 0 is the heading, so no person is selected after filling.
    EXPECT_EQ(grid->Row(), 0);
    // The message is built with CR LF, but QPlainTextEdit gives its text back with plain line
    // feeds.
    EXPECT_EQ(c_.memMain->toPlainText(),
              QStringLiteral("関係するレースがある場合はクリックすると表示されます。\n"
                             "青い鳥をクリックするとツイッターのつぶやく画面が表示されます。"));
    EXPECT_TRUE(c_.pnlMainMemory->isVisible());
    EXPECT_TRUE(c_.btnDispLatestInfo->isEnabled());

    // Our own bird was installed as a bitmap.
    QFile bird(TMemoryListFrame::TweetPicturePath());
    // A bitmap file starts with the letters BM; the check therefore covers both that the file was
    // written and that it has the right format.
    ASSERT_TRUE(bird.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bird.read(2) == "BM");
}

TEST_F(ListsFrameTest, AMissingPictureLeavesTheBirdCellsEmpty) {
    TListsDay day;
    FillDay(day);
    Open(day);
    // A folder where the picture should be: it can neither be installed nor loaded.
    ASSERT_TRUE(QDir().mkpath(TMemoryListFrame::TweetPicturePath()));
    memory_->ShowMemoryList();
    // The heading and two data rows are there although the picture could not be loaded, and the
    // failure brings up no message box.
    EXPECT_EQ(c_.grdMemoryList->RowCount(), 3);
    EXPECT_FALSE(c_.grdMemoryList->HasPicture(2, 1));
    EXPECT_TRUE(c_.btnDispLatestInfo->isEnabled());
    EXPECT_TRUE(c_.pnlMainMemory->isVisible());
    EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
}

TEST_F(ListsFrameTest, MoreThan255RowsAllShow) {
    TListsDay day;
    // 300 is above what a one-byte row counter can hold. Each person has a birthday and no
    // milestone, so with the heading there must be 301 rows, and the last one, row 300, belongs to
    // code 10000 + 299.
    for (int i = 0; i < 300; ++i)
        day.Add(ListsMaster("KS", QByteArray::number(10000 + i), 10, 150, "19800602"));
    day.Add(ListsRace(kToday, 5, 1, "1000")).Add(ListsRunner(kToday, 5, 1, 1, "10000", "01002"));
    Open(day);
    memory_->ShowMemoryList();
    EXPECT_EQ(c_.grdMemoryList->RowCount(), 301);
    EXPECT_EQ(c_.grdMemoryList->Cell(1, 300), QStringLiteral("KS10299"));
    EXPECT_TRUE(c_.btnDispLatestInfo->isEnabled());
    EXPECT_TRUE(c_.pnlMainMemory->isVisible());
}

TEST_F(ListsFrameTest, EmptyListMessages) {
    TListsDay day;
    Open(day);
    memory_->ShowMemoryList();
    // Only the heading is left; the missing race file adds the second line to the message.
    EXPECT_EQ(c_.grdMemoryList->RowCount(), 1);
    EXPECT_EQ(c_.memMain->toPlainText(), QStringLiteral("表示できる本日の記念情報がありません。\n"
                                                        "本日のレース情報が取得できていません。"));

    // After 22:00 with local-racing data the notice replaces it.
    config_->NVDataUsable = true;
    Clock::SetNow(QDateTime(kDay, QTime(22, 10)));
    memory_->ShowMemoryList();
    EXPECT_EQ(c_.memMain->toPlainText(), QStringLiteral("夜２２時以降は地方競馬の記念情報は表示されません。\n"
                                                        "また翌日お試しください。"));
}

TEST_F(ListsFrameTest, ARowClickListsThePersonsRacesAndTheBirdOpensTheTweetPage) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();
    // Both are made visible first, since the click is expected to hide them.
    c_.pnlMainRight->show();
    betControl_->show();

    // Emitting the signal directly stands in for the mouse: column 0, row 1.
    emit c_.grdMemoryList->cellClicked(0, 1); // jockey 01001
    EXPECT_EQ(Column(c_.grdRaceList, 0), (QStringList{QStringLiteral("東京 5R 12:15"), QStringLiteral("東京11R 15:40")}));
    // The hidden key joins date, two-digit venue, two-digit race number, kind and code: 20240602,
    // 05, 05, KS and 01001. The visible text pads the race number with a blank instead.
    EXPECT_EQ(Column(c_.grdRaceList, 1),
              (QStringList{QStringLiteral("202406020505KS01001"), QStringLiteral("202406020511KS01001")}));
    EXPECT_EQ(c_.grdRaceList->Cell(0, 0), QStringLiteral("レース一覧"));
    EXPECT_EQ(c_.grdRaceList->ColWidth(1), 0);
    EXPECT_TRUE(c_.pnlMainRaceList->isVisible());
    EXPECT_FALSE(c_.pnlMainRight->isVisible());
    EXPECT_FALSE(betControl_->isVisible());
    EXPECT_EQ(c_.memMain->toPlainText(), QStringLiteral("レースをクリックすると出馬表が表示されます。"));
    EXPECT_TRUE(TestSupport::Dialogs().urls.isEmpty());
    // The list must accept clicks again once the handler is done, and this is checked after each
    // kind of click.
    EXPECT_TRUE(c_.grdMemoryList->isEnabled());

    // Trainer 01002 has runners 1 and 2 in the same race, yet the race is listed once. A click on
    // the bird fills the race list as a click on the text does, and opens the page in addition.
    emit c_.grdMemoryList->cellClicked(2, 2); // trainer 01002's bird: one row for two runners
    EXPECT_EQ(Column(c_.grdRaceList, 0), (QStringList{QStringLiteral("東京 5R 12:15")}));
    // Stops the test if nothing was opened, as first() on an empty list is not allowed.
    ASSERT_EQ(TestSupport::Dialogs().urls.size(), 1);
    const QUrl url = TestSupport::Dialogs().urls.first();
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QStringLiteral("https://twitter.com/intent/tweet"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              QStringLiteral("山田太郎調教師　東京 5Ｒで中央競馬通算 100勝達成おめでとうございます！ #keiba"));
    EXPECT_TRUE(url.toEncoded().endsWith("%20%23keiba"));
    EXPECT_TRUE(c_.grdMemoryList->isEnabled());
    EXPECT_TRUE(exceptions_.isEmpty());

    // An address that is no web address is never handed to the system's opener.
    config_->TweetIntentUrl = QStringLiteral("file:///etc/passwd");
    emit c_.grdMemoryList->cellClicked(2, 2);
    // Still the one address from the earlier click: the refused one goes to the error log with its
    // setting name, while the race list is filled as usual.
    EXPECT_EQ(TestSupport::Dialogs().urls.size(), 1);
    EXPECT_TRUE(errorLog_->Lines.join('\n').contains("TweetIntentUrl=file:///etc/passwd"));
    EXPECT_EQ(Column(c_.grdRaceList, 0), (QStringList{QStringLiteral("東京 5R 12:15")}));
    EXPECT_TRUE(c_.grdMemoryList->isEnabled());
    EXPECT_TRUE(exceptions_.isEmpty());
}

TEST_F(ListsFrameTest, WithoutABrowserTheBirdShowsTheTweetAddress) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();
    QList<QUrl> tried;
    ::Dialogs::SetUrlHandler([&tried](const QUrl &url) {
        // The handler notes the address and returns false, which tells the caller that no browser
        // could be opened.
        tried << url;
        return false;
    });
    emit c_.grdMemoryList->cellClicked(2, 2); // trainer 01002's bird
    ASSERT_EQ(tried.size(), 1);
    const QString text = c_.memMain->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ブラウザで開けませんでした："))) << text.toStdString();
    // The address stands alone on the last line of the message. Strict parsing makes sure it is
    // shown in its encoded form, so that it can be copied into a browser and leads to the same
    // page.
    EXPECT_EQ(QUrl(text.section(QLatin1Char('\n'), -1), QUrl::StrictMode), tried.first());
    EXPECT_TRUE(c_.grdMemoryList->isEnabled());
    EXPECT_TRUE(exceptions_.isEmpty());
    // The handler refers to the local list above and has to be replaced before that list goes
    // away.
    TestSupport::InstallDefaultDialogHandlers();
}

TEST_F(ListsFrameTest, HeaderClicksDoNothing) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();
    const QString message = c_.memMain->toPlainText();

    // Column 2 of row 0 is the heading above the birds; it must neither open a page nor list
    // races.
    emit c_.grdMemoryList->cellClicked(2, 0);
    EXPECT_FALSE(c_.pnlMainRaceList->isVisible());
    EXPECT_EQ(c_.grdRaceList->RowCount(), 1);
    EXPECT_TRUE(TestSupport::Dialogs().urls.isEmpty());
    EXPECT_EQ(c_.memMain->toPlainText(), message);

    // A real row is clicked to give the race list its two races, so the heading click that follows
    // is ignored because of its row and not because the list is empty.
    emit c_.grdMemoryList->cellClicked(0, 1);
    QSignalSpy chosen(races_.get(), &TRaceListFrame::raceChosen);
    emit c_.grdRaceList->cellClicked(0, 0);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(races_->SelectedRaceKey().isEmpty());

    // Row 2 is the second race, Tokyo 11R. The signal carries the hidden key of that row, and the
    // row becomes the selected one.
    emit c_.grdRaceList->cellClicked(0, 2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toByteArray(), QByteArray("202406020511KS01001"));
    EXPECT_EQ(c_.grdRaceList->Row(), 2);
}

TEST_F(ListsFrameTest, AllRacesOfTodayWhileTheBoxIsTicked) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();
    // A person is selected beforehand because ticking the box must take the selection away again:
    // the list of all races belongs to nobody.
    c_.grdMemoryList->SelectRow(1);
    c_.pnlMainRight->show();

    c_.chkAllRaceList->setChecked(true);
    // The order follows venue and race number and not the starting time: Ohi at 14:00 comes after
    // Tokyo at 15:40.
    EXPECT_EQ(Column(c_.grdRaceList, 0), (QStringList{QStringLiteral("東京 5R 12:15"), QStringLiteral("東京11R 15:40"),
                                                      QStringLiteral("大井 1R 14:00")}));
    // Without a person the key ends in KS00000, which keeps its length the same as for a person's
    // race: 20240602, 44, 01 and this ending.
    EXPECT_EQ(c_.grdRaceList->Cell(1, 3), QStringLiteral("202406024401KS00000"));
    EXPECT_EQ(c_.grdMemoryList->Row(), 0);
    EXPECT_FALSE(c_.pnlMainRight->isVisible());
    EXPECT_TRUE(c_.pnlMainRaceList->isVisible());
    EXPECT_TRUE(c_.grdMemoryList->isEnabled());

    // Unticking (also by the refresh) hides the list.
    c_.chkAllRaceList->setChecked(false);
    EXPECT_FALSE(c_.pnlMainRaceList->isVisible());
}

TEST_F(ListsFrameTest, PersonWithoutRacesAndEmptyRunnerFile) {
    TListsDay day;
    // The race exists, but no runner is added, so there is nothing in which to look the jockey up.
    day.Add(ListsMaster("KS", "01001", 10, 150, "19800602")).Add(ListsRace(kToday, 5, 5, "1215"));
    Open(day);
    memory_->ShowMemoryList();
    // No runner file: a click changes nothing in the race list or the message.
    const QString message = c_.memMain->toPlainText();
    emit c_.grdMemoryList->cellClicked(0, 1);
    EXPECT_EQ(c_.grdRaceList->RowCount(), 1);
    EXPECT_EQ(c_.memMain->toPlainText(), message);

    // A runner file without this person: the list stays hidden with the hint.
    TListsDay other;
    // Now there are runners, but the rider is 01009. Opening this day replaces both frames on the
    // same controls.
    other.Add(ListsMaster("KS", "01001", 10, 150, "19800602")).Add(ListsRunner(kToday, 5, 5, 1, "01009", "01002"));
    Open(other);
    memory_->ShowMemoryList();
    // Emptied so that the hint found afterwards can only come from the click.
    c_.memMain->clear();
    emit c_.grdMemoryList->cellClicked(0, 1);
    EXPECT_FALSE(c_.pnlMainRaceList->isVisible());
    EXPECT_EQ(c_.grdRaceList->RowCount(), 1);
    EXPECT_TRUE(c_.memMain->toPlainText().startsWith(QStringLiteral("関係するレースがある場合は")));
}

TEST_F(ListsFrameTest, ArchiveAtShutDown) {
    TListsDay day;
    FillDay(day);
    Open(day);
    memory_->ShowMemoryList();
    // Past midnight the list is still that of 2 June: the file keeps 20240602 in front, and the
    // clock supplies 20240603_0030 without the seconds.
    Clock::SetNow(QDateTime(QDate(2024, 6, 3), QTime(0, 30, 12)));
    memory_->SaveMemoryList();
    QFile file(config_->AppDir + QStringLiteral("/Data/2024/20240602_20240603_0030.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the data rows without the heading, each with list text, key and tweet text,
    // so the hidden columns are saved too.
    EXPECT_EQ(Sjis::Decode(file.readAll()),
              QStringLiteral("山田太郎騎手　　祝！44歳　誕生日！　本日競走あり！,KS01001,"
                             "山田太郎騎手　　祝！44歳　お誕生日おめでとうございます！\r\n"
                             "山田太郎調教師　東京 5Ｒで中央競馬通算 100勝達成！,CH01002,"
                             "山田太郎調教師　東京 5Ｒで中央競馬通算 100勝達成！\r\n"));

    // A failure reaches the shut-down as an exception.
    QFile::remove(file.fileName());
    // rmdir removes empty folders only, which is why the archive file is deleted before it. The
    // folder has to go so that a file can take its name and block the next save.
    QDir().rmdir(config_->AppDir + QStringLiteral("/Data/2024"));
    QFile blocker(config_->AppDir + QStringLiteral("/Data/2024"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The frame turns the failed save into an exception, unlike MemoryList::SaveArchive, which
    // returns false with an error text.
    EXPECT_THROW(memory_->SaveMemoryList(), std::runtime_error);
}

TEST_F(ListsFrameTest, EmptyListWritesNoArchive) {
    TListsDay day;
    Open(day);
    memory_->ShowMemoryList();
    // Must neither throw nor create the year folder when the list has only its heading.
    memory_->SaveMemoryList();
    EXPECT_FALSE(QDir(config_->AppDir + QStringLiteral("/Data/2024")).exists());
}

} // namespace
