// The options dialog and the About box, offscreen through their object names: filling from
// the settings, the voices, key filtering, validation, storing and saving, cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "desk/app/FormAbout.h"
#include "desk/app/FormOptionSetting.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

// The order matters, because the tests reach the rows by literal index: 0 to 3 are the KS rows, 4
// to 7 the CH rows, so index 2 is SeisekiKSRuiShoritsu and 5 is SeisekiCHHonFukuritsu.
const char *const kRows[] = {
    "SeisekiKSHonShoritsu", "SeisekiKSHonFukuritsu", "SeisekiKSRuiShoritsu", "SeisekiKSRuiFukuritsu",
    "SeisekiCHHonShoritsu", "SeisekiCHHonFukuritsu", "SeisekiCHRuiShoritsu", "SeisekiCHRuiFukuritsu",
};

// Gives every test its own home, settings and error log, and points the globals Config and
// ErrorLog at them, since the dialogs under test are handed neither and work through the globals.
class OptionsTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs. Both globals must be set
    // before a test constructs a dialog.
    void SetUp() override {
        ASSERT_TRUE(home_.IsValid());
        config_ = std::make_unique<TConfig>();
        Config = config_.get();
        Config->Load();
        errorLog_ = std::make_unique<TErrorLog>();
        ErrorLog = errorLog_.get();
        TestSupport::ResetDialogs();
    }
    // The globals are cleared while their objects still exist; the unique_ptrs free them
    // afterwards, when the fixture is destroyed.
    void TearDown() override {
        ErrorLog = nullptr;
        Config = nullptr;
    }

    // Searches all descendants by type and object name. A fatal ASSERT can't be used in a function
    // that returns a value, so a missing control is recorded as a failure with its name and null
    // is returned.
    template <class T> T *Find(QWidget &w, const QString &name) {
        T *c = w.findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // The prefix and the row name make the object name: row 0 gives chkSeisekiKSHonShoritsu here
    // and edtSeisekiKSHonShoritsu in Edit.
    QCheckBox *Check(QWidget &w, int i) { return Find<QCheckBox>(w, QStringLiteral("chk") + kRows[i]); }
    QLineEdit *Edit(QWidget &w, int i) { return Find<QLineEdit>(w, QStringLiteral("edt") + kRows[i]); }
    // show() does not block as exec() would, so the test can go on to drive the dialog; the
    // pending events are handled first so that clicks meet a dialog already on display.
    void Show(QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
    }
    void Click(QWidget &w, const char *name) { QTest::mouseClick(Find<QPushButton>(w, QString::fromLatin1(name)), Qt::LeftButton); }
    // A click on a check box's or radio button's indicator.
    void ClickBox(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }

    // Declared first and so destroyed last, after the log and the settings that were created
    // inside this home.
    TestSupport::TTempHome home_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TErrorLog> errorLog_;
};

TEST_F(OptionsTest, OpeningFillsTheControlsAndEnablesEveryThreshold) {
    Config->MemoryWinCount = 7;
    Config->SeisekiKSHonShoritsuCheck = true;
    Config->SeisekiCHRuiFukuritsuCheck = false;
    Config->SeisekiKSHonShoritsu = QStringLiteral("12.5");
    Config->SeisekiCHRuiFukuritsu = QStringLiteral("abc");
    Config->ExplainTypeItemIndex = 2;
    // Set on purpose, to show below that merely opening the dialog clears it.
    Config->RecountRequired = true;

    TfrmOptionSetting dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("環境設定"));
    Show(dlg);
    EXPECT_FALSE(Config->RecountRequired);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtMemoryWinCount")->text(), QStringLiteral("7"));
    // One character is enough, as the accepted counts run from 1 to 9.
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtMemoryWinCount")->maxLength(), 1);
    EXPECT_TRUE(Check(dlg, 0)->isChecked());
    EXPECT_FALSE(Check(dlg, 7)->isChecked());
    EXPECT_EQ(Edit(dlg, 0)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Edit(dlg, 7)->text(), QStringLiteral("abc"));
    // Row 7 is included although its box is off: opening does not tie an edit to its box, only a
    // later click does.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Edit(dlg, i)->isEnabled()) << kRows[i];
    EXPECT_TRUE(Find<QRadioButton>(dlg, "radExplainType2")->isChecked());
    EXPECT_EQ(Find<QLabel>(dlg, "lblCountDown")->text(),
              QStringLiteral("勝前からカウントするにゃん♪（１～９を入力してくださいにゃん）"));
    EXPECT_EQ(Check(dlg, 4)->text(), QStringLiteral("調教師の本年勝率で絞り込むにゃ"));

    // A click changes only its own edit.
    ClickBox(Check(dlg, 7));
    EXPECT_TRUE(Check(dlg, 7)->isChecked());
    EXPECT_TRUE(Edit(dlg, 7)->isEnabled());
    // Box 0 was filled as checked, so this click turns it off and disables edit 0, while the edit
    // of row 1 stays as it was.
    ClickBox(Check(dlg, 0));
    EXPECT_FALSE(Edit(dlg, 0)->isEnabled());
    EXPECT_TRUE(Edit(dlg, 1)->isEnabled());
}

// The group title loses its leading 説明タイプ as soon as a voice is chosen, and going back to the
// plain voice 0 does not restore it. The title from construction is therefore read before any
// click.
TEST_F(OptionsTest, VoicesRewriteTheCaptionsAndPlainKeepsTheShortGroupTitle) {
    TfrmOptionSetting dlg;
    auto *radio = Find<QGroupBox>(dlg, "radExplainType");
    EXPECT_EQ(radio->title(), QStringLiteral("説明タイプ（主にメッセージエリアの説明の仕方が変更になります）"));
    Show(dlg);
    ClickBox(Find<QRadioButton>(dlg, "radExplainType1"));
    EXPECT_EQ(Find<QGroupBox>(dlg, "grbSeisekiKS")->title(),
              QStringLiteral("出馬表のチェックを騎手成績で絞り込む設定　（複率は３着内率だわん）"));
    EXPECT_EQ(radio->title(), QStringLiteral("（主にメッセージエリアの説明の仕方が変更になるわん♪）"));
    EXPECT_EQ(Check(dlg, 3)->text(), QStringLiteral("騎手の通算複率で絞り込むわん"));
    ClickBox(Find<QRadioButton>(dlg, "radExplainType0"));
    EXPECT_EQ(Find<QGroupBox>(dlg, "grbSeisekiCH")->title(),
              QStringLiteral("出馬表のチェックを調教師成績で絞り込む設定　（複率は３着内率です）"));
    EXPECT_EQ(Find<QLabel>(dlg, "lblCountDown")->text(),
              QStringLiteral("勝前からカウントする。（１～９を入力してください）"));
    EXPECT_EQ(Check(dlg, 3)->text(), QStringLiteral("騎手の通算複率で絞り込む"));
    EXPECT_EQ(radio->title(), QStringLiteral("（主にメッセージエリアの説明の仕方が変更になります）"));
}

TEST_F(OptionsTest, KeysOtherThanDigitsAreDropped) {
    TfrmOptionSetting dlg;
    Show(dlg);
    auto *count = Find<QLineEdit>(dlg, "edtMemoryWinCount");
    // The field holds one character at most, so it has to be emptied before a typed digit can
    // enter.
    count->clear();
    QTest::keyClicks(count, QStringLiteral("a.-3"));
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    // Backspace is not a digit either, but it has to pass the filter or the value could not be
    // corrected.
    QTest::keyClick(count, Qt::Key_Backspace);
    EXPECT_EQ(count->text(), QString());

    auto *edit = Edit(dlg, 2);
    edit->clear();
    // In a threshold edit the decimal point passes as well, so only x and % are lost and 12.5
    // remains; in the count field above the point was dropped.
    QTest::keyClicks(edit, QStringLiteral("1x2.5%"));
    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
}

TEST_F(OptionsTest, OkStoresSavesAndAsksForARecountOnlyWhenTheCountChanged) {
    // The stored count is 5 in each round: entering 5 again asks for no recount, while 1 and 9,
    // the two ends of the accepted range, do.
    const struct { const char *count; bool recount; } cases[] = {{"5", false}, {"1", true}, {"9", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // The round before stored its own count, so the starting value is set again. The recount
        // flag needs no reset, because opening the dialog clears it.
        Config->MemoryWinCount = 5;
        TfrmOptionSetting dlg;
        Show(dlg);
        Find<QLineEdit>(dlg, "edtMemoryWinCount")->setText(QString::fromLatin1(c.count));
        Check(dlg, 0)->setChecked(true);
        Check(dlg, 2)->setChecked(false);
        Edit(dlg, 2)->setText(QStringLiteral("3..")); // kept exactly as typed
        Edit(dlg, 5)->setText(QStringLiteral("33.3"));
        ClickBox(Find<QRadioButton>(dlg, "radExplainType1"));
        Click(dlg, "Button1");

        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(TestSupport::Dialogs().messages.isEmpty());
        EXPECT_EQ(Config->RecountRequired, c.recount);
        EXPECT_EQ(Config->MemoryWinCount, QString::fromLatin1(c.count).toInt());
        EXPECT_TRUE(Config->SeisekiKSHonShoritsuCheck);
        EXPECT_FALSE(Config->SeisekiKSRuiShoritsuCheck);
        EXPECT_EQ(Config->SeisekiKSRuiShoritsu, QStringLiteral("3.."));
        EXPECT_EQ(Config->SeisekiCHHonFukuritsu, QStringLiteral("33.3"));
        EXPECT_EQ(Config->ExplainTypeItemIndex, 1);

        // The settings file holds the new values.
        TConfig reread;
        // A second settings object loads from disk, so these checks can't be met by values that
        // live only in Config.
        reread.Load();
        EXPECT_EQ(reread.MemoryWinCount, Config->MemoryWinCount);
        EXPECT_EQ(reread.SeisekiKSRuiShoritsu, QStringLiteral("3.."));
        EXPECT_EQ(reread.SeisekiCHHonFukuritsu, QStringLiteral("33.3"));
        EXPECT_TRUE(reread.SeisekiKSHonShoritsuCheck);
        EXPECT_EQ(reread.ExplainTypeItemIndex, 1);
        // The thresholds and the voice are the same in each round, so a file left behind could
        // satisfy the next round's reread even if nothing had been saved.
        QFile::remove(Config->IniFileName());
    }
}

TEST_F(OptionsTest, AnOutOfRangeCountWarnsAndStoresNothing) {
    TestSupport::ExpectMessages();
    // Zero lies just below the range; the other three are not numbers at all. All are refused with
    // the same message.
    for (const char *text : {"0", "", "x", " "}) {
        SCOPED_TRACE(text);
        // Clears the messages of the round before, so that exactly one can be expected below.
        TestSupport::ResetDialogs();
        Config->MemoryWinCount = 5;
        Config->ExplainTypeItemIndex = 0;
        TfrmOptionSetting dlg;
        Show(dlg);
        Find<QLineEdit>(dlg, "edtMemoryWinCount")->setText(QString::fromLatin1(text)); // as pasted
        // A valid change beside the bad count: the index must still be 0 afterwards, which shows
        // that the count is checked before anything is stored.
        ClickBox(Find<QRadioButton>(dlg, "radExplainType2"));
        Click(dlg, "Button1");

        // Fatal on purpose, since first() below needs a message to be there.
        ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
        const auto &m = TestSupport::Dialogs().messages.first();
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        EXPECT_EQ(m.buttons, QMessageBox::Ok);
        EXPECT_EQ(m.text, QStringLiteral("記念勝利のカウントは１～９の値を設定してください。"));
        // The dialog stays open so that the count can be corrected.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Config->MemoryWinCount, 5);
        EXPECT_EQ(Config->ExplainTypeItemIndex, 0);
        EXPECT_FALSE(Config->RecountRequired);
        EXPECT_FALSE(QFile::exists(Config->IniFileName()));
    }
}

TEST_F(OptionsTest, CancelChangesNothing) {
    Config->MemoryWinCount = 5;
    Config->RecountRequired = true; // left from before: cleared on opening
    TfrmOptionSetting dlg;
    Show(dlg);
    Find<QLineEdit>(dlg, "edtMemoryWinCount")->setText(QStringLiteral("3"));
    Check(dlg, 0)->setChecked(true);
    Edit(dlg, 0)->setText(QStringLiteral("99"));
    Click(dlg, "Button2");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Config->MemoryWinCount, 5);
    EXPECT_FALSE(Config->SeisekiKSHonShoritsuCheck);
    // The test never set this text or the box above, so both must still be what Load gave in the
    // fresh home.
    EXPECT_EQ(Config->SeisekiKSHonShoritsu, QStringLiteral("10.0"));
    // Cancel does not bring back the flag that opening cleared.
    EXPECT_FALSE(Config->RecountRequired);
    EXPECT_FALSE(QFile::exists(Config->IniFileName()));
}

TEST_F(OptionsTest, ShownModallyThroughTheSeam) {
    TfrmOptionSetting options;
    TfrmAbout about;
    // The recorder supplies the result, so neither call waits for a person, and it keeps the
    // object names in the order of the calls.
    TestSupport::Dialogs().modalResult = QDialog::Accepted;
    EXPECT_EQ(Dialogs::ExecModal(&options), QDialog::Accepted);
    EXPECT_EQ(Dialogs::ExecModal(&about), QDialog::Accepted);
    EXPECT_EQ(TestSupport::Dialogs().modals, (QStringList{"frmOptionSetting", "frmAbout"}));
}

TEST_F(OptionsTest, AboutShowsCaptionVersionAndTracesItsButton) {
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("ハナレイ　バージョン情報"));
    EXPECT_EQ(Find<QLabel>(about, "lblVersion")->text(), QStringLiteral("Ver.1.0.2"));
    auto *img = Find<QLabel>(about, "imgSplash");
    EXPECT_EQ(img->pixmap().size(), QSize(344, 329));
    // Read before the button is clicked, because the click adds a line of its own and last() would
    // then return that one.
    EXPECT_TRUE(ErrorLog->Lines.last().endsWith(QStringLiteral("[ハナレイ　バージョン情報] 生成")));
    Show(about);
    Click(about, "btnOK");
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(ErrorLog->Lines.last().endsWith(QStringLiteral("[ハナレイ　バージョン情報] 「OK」ボタン")));
}

} // namespace
