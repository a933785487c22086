// The account dialogs: the OK button's checks as tables, the rows read and stored through
// the protected registry values, the stored accounts made active only after a good store,
// and the two windows' focus, questions and hidden rows.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "data/ClassConfig.h"
#include "desk/accounts/FormIpatNinshoCode.h"
#include "desk/accounts/FormRakutenNinshoCode.h"
#include "desk/accounts/UnitNinshoCode.h"
#include "platform/Registry.h"
#include "platform/UserProtect.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

namespace {

using Kind = TNinshoCheck::Kind;

// Each code has exactly its required length, 8, 8, 4 and 4 characters, so a case that changes one
// field produces one error only.
const TIpatRow kGood{true, "main", "AB12CD34", "98765432", "5791", "3468"};

class NinshoCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so without a valid temporary home no
        // account value is written.
        ASSERT_TRUE(home_.IsValid());
        TestSupport::ResetDialogs();
        Config = new TConfig;
        Config->Load();
    }
    void TearDown() override {
        delete Config;
        Config = nullptr;
    }
    // The expectation names a missing child in the output before the null pointer reaches the
    // caller.
    template <typename T>
    T *Find(QWidget &w, const QString &name) {
        T *child = w.findChild<T *>(name);
        EXPECT_TRUE(child) << name.toStdString();
        return child;
    }
    TestSupport::TTempHome home_;
};

TEST_F(NinshoCodeTest, IpatChecks) {
    struct Case {
        const char *name;
        std::function<void(TIpatRows &)> change;
        Kind kind;
        QString message;
        // Row and field count from 0, and -1 means none; fields run INET-ID, subscriber number,
        // PIN, P-ARS number.
        int row, field, selected;
    };
    const QString incomplete = "選択された口座の項目に不備があります";
    // A row not in use is checked too once it holds codes: row 2 fails on its 7-character id
    // although row 0 is the chosen one. The full-width PIN has two characters of two Shift-JIS
    // bytes each, 2 x 2 = 4, so it passes. A chosen but empty row gives the general message with
    // no field.
    const Case cases[] = {
        {"one good row in use", [](TIpatRows &) {}, Kind::Ok, "", -1, -1, 0},
        {"a label only is no account", [](TIpatRows &r) { r[1].Name = "memo"; }, Kind::Ok, "", -1, -1, 0},
        {"7-character INET-ID of a row not in use",
         [](TIpatRows &r) { r[2] = {false, "", "AB12CD3", "98765432", "5791", "3468"}; }, Kind::Error,
         "INET-IDは8文字でなければなりません", 2, 0, -1},
        {"subscriber number", [](TIpatRows &r) { r[0].KanyushaNo = "987654321"; }, Kind::Error,
         "加入者番号は8文字でなければなりません", 0, 1, -1},
        {"PIN", [](TIpatRows &r) { r[0].AnshoNo = "579"; }, Kind::Error, "暗証番号は4文字でなければなりません", 0, 2, -1},
        {"P-ARS number", [](TIpatRows &r) { r[0].ParsNo = ""; }, Kind::Error, "P-ARS番号は4文字でなければなりません", 0, 3, -1},
        {"lengths count Shift-JIS bytes", [](TIpatRows &r) { r[0].AnshoNo = "５７"; }, Kind::Ok, "", -1, -1, 0},
        {"the empty row in use", [](TIpatRows &r) { r[0].Use = false; r[3].Use = true; }, Kind::Error, incomplete, 3, -1, -1},
        {"no row in use", [](TIpatRows &r) { r[0].Use = false; }, Kind::AskNoneSelected, "", -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh rows for each case keep one change from leaking into the next.
        TIpatRows rows;
        rows[0] = kGood;
        c.change(rows);
        const TNinshoCheck check = NinshoCode::CheckIpatRows(rows);
        EXPECT_EQ(check.Result, c.kind);
        EXPECT_EQ(check.Message, c.message);
        EXPECT_EQ(check.Row, c.row);
        EXPECT_EQ(check.Field, c.field);
        // Selected is compared only for Ok; the -1 entries of the other cases are not looked at.
        if (c.kind == Kind::Ok) {
            EXPECT_EQ(check.Selected, c.selected);
        }
    }
}

TEST_F(NinshoCodeTest, RakutenChecks) {
    struct Case {
        TRakutenRow row;
        Kind kind;
        QString message;
        int field;
    };
    // The id and password have a minimum of 6 characters while the PIN must have exactly 4, so
    // 12345 fails for being too long. With every field empty the general message comes instead of
    // a length message.
    const Case cases[] = {
        {{true, "", "runner", "secret", "1234"}, Kind::Ok, "", -1},
        {{true, "", "runne", "secret", "1234"}, Kind::Error, "ユーザIDは6文字以上でなければなりません", 0},
        {{true, "", "runner", "secre", "1234"}, Kind::Error, "パスワードは6文字以上でなければなりません", 1},
        {{true, "", "runner", "secret", "12345"}, Kind::Error, "暗証番号は4文字でなければなりません", 2},
        {{true, "", "", "", ""}, Kind::Error, "選択された口座の項目に不備があります", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.UserId.toStdString());
        const TNinshoCheck check = NinshoCode::CheckRakutenRow(c.row);
        EXPECT_EQ(check.Result, c.kind);
        EXPECT_EQ(check.Message, c.message);
        EXPECT_EQ(check.Field, c.field);
    }
}

TEST_F(NinshoCodeTest, IpatDialogStoresAndActivates) {
    TestSupport::ExpectMessages();
    // No key yet: five empty rows; OK with one account creates all five values.
    TfrmIpatNinshoCode dialog;
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(Find<QLineEdit>(dialog, "edtInetID" + QString::number(n))->text().isEmpty());
    Find<QRadioButton>(dialog, "radUse2")->setChecked(true);
    Find<QLineEdit>(dialog, "edtName2")->setText("my \"main\", account");
    Find<QLineEdit>(dialog, "edtInetID2")->setText("AB12CD34");
    Find<QLineEdit>(dialog, "edtKanyushaNo2")->setText("98765432");
    Find<QLineEdit>(dialog, "edtAnshoNo2")->setText("5791");
    Find<QLineEdit>(dialog, "edtParsNo2")->setText("3468");
    // The handler is called directly, without an event loop, so the outcome is read from result()
    // and not from exec().
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Config->ActiveIpatCodes, (TIpatCodes{"AB12CD34", "98765432", "5791", "3468"}));
    // The active slot counts from 1 like the widget names, and 0 means no account, whereas
    // CheckIpatRows reports rows from 0.
    EXPECT_EQ(Config->ActiveIpatSlot, 2);
    for (int n = 1; n <= 5; ++n) {
        // The raw registry text is examined here, while ReadAccountValue returns the fields in
        // plain form. Rows left empty must be protected too.
        const QString stored = Registry::ReadString("IPATCODE" + QString::number(n));
        EXPECT_TRUE(UserProtect::IsProtected(stored)) << n;
    }
    // An untouched slot is still written in full: the use flag 0, the label and the four codes.
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE1"), QStringList({"0", "", "", "", "", ""}));

    // Read back by a new dialog, label included.
    TfrmIpatNinshoCode again;
    EXPECT_TRUE(Find<QRadioButton>(again, "radUse2")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(again, "edtName2")->text(), "my \"main\", account");
    EXPECT_EQ(Find<QLineEdit>(again, "edtAnshoNo2")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(again, "edtInetID2")->maxLength(), 8);

    // A 7-character INET-ID in a row not in use: the message, focus there, still open.
    Find<QLineEdit>(again, "edtInetID4")->setText("AB12CD3");
    again.btnOKClick();
    // One message in total also shows that the first dialog's successful store raised none.
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    EXPECT_EQ(TestSupport::Dialogs().messages.first().text, "INET-IDは8文字でなければなりません");
    EXPECT_EQ(TestSupport::Dialogs().messages.first().icon, QMessageBox::Critical);
    EXPECT_EQ(again.focusWidget(), Find<QLineEdit>(again, "edtInetID4"));
    EXPECT_NE(again.result(), QDialog::Accepted);

    // No row in use: "No" keeps the dialog open, "Yes" stores every row unused and clears the
    // active account.
    Find<QLineEdit>(again, "edtInetID4")->clear();
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted to
    // reach the state with no row in use.
    Find<QRadioButton>(again, "radUse2")->group()->setExclusive(false);
    Find<QRadioButton>(again, "radUse2")->setChecked(false);
    again.btnOKClick();
    EXPECT_EQ(TestSupport::Dialogs().messages.last().text, "使用する口座が選択されていませんが終了しますか？");
    EXPECT_NE(again.result(), QDialog::Accepted);
    // Answering No must leave the earlier choice active; it is cleared only after Yes.
    EXPECT_EQ(Config->ActiveIpatSlot, 2);
    TestSupport::Dialogs().answer = QMessageBox::Yes;
    again.btnOKClick();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(Config->ActiveIpatSlot, 0);
    EXPECT_TRUE(Config->ActiveIpatCodes.IsEmpty());
    EXPECT_EQ(TConfig::ReadAccountValue("IPATCODE2").value(0), "0");
}

TEST_F(NinshoCodeTest, AFailedStoreLeavesTheActiveAccountAndTheStoredValues) {
    TestSupport::ExpectMessages();
    TIpatRows rows;
    rows[0] = kGood;
    // Slot 1 is filled and activated without a dialog, giving the state that the failed store must
    // preserve.
    ASSERT_TRUE(NinshoCode::StoreIpatRows(rows, *Config));
    const QString before = Registry::ReadString("IPATCODE1");

    // The key cannot be read any more (a folder in its place): nothing changes.
    const QString key = UserProtect::KeyFile();
    ASSERT_TRUE(QFile::rename(key, key + ".away"));
    // A folder with the key's name can be neither read as a file nor overwritten by a new one,
    // unlike a file that is simply missing. The key itself is only renamed, so it can be put back
    // later.
    ASSERT_TRUE(QDir().mkpath(key));
    TfrmIpatNinshoCode dialog;
    // The typed codes all have valid lengths, so the check passes and only the store can fail.
    Find<QLineEdit>(dialog, "edtInetID1")->setText("ZZ99YY88");
    Find<QLineEdit>(dialog, "edtKanyushaNo1")->setText("11112222");
    Find<QLineEdit>(dialog, "edtAnshoNo1")->setText("4321");
    Find<QLineEdit>(dialog, "edtParsNo1")->setText("8765");
    Find<QRadioButton>(dialog, "radUse1")->setChecked(true);
    dialog.btnOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(TestSupport::Dialogs().messages.size(), 1);
    const QString shown = TestSupport::Dialogs().messages.first().text;
    EXPECT_TRUE(shown.contains("保存できませんでした")) << shown.toStdString();
    // The error text may not reveal codes, whether just typed (the first four) or stored earlier
    // (the last two).
    for (const char *secret : {"ZZ99YY88", "11112222", "4321", "8765", "5791", "3468"})
        EXPECT_FALSE(shown.contains(secret)) << secret;
    EXPECT_EQ(Config->ActiveIpatCodes, (TIpatCodes{"AB12CD34", "98765432", "5791", "3468"}));
    EXPECT_EQ(Registry::ReadString("IPATCODE1"), before);

    // The folder has to go before the key can take its name back; reloading then shows that the
    // stored value still opens with the old key.
    ASSERT_TRUE(QDir(key).removeRecursively());
    ASSERT_TRUE(QFile::rename(key + ".away", key));
    Config->LoadIpatCode();
    EXPECT_EQ(Config->ActiveIpatCodes.InetId, "AB12CD34");
}

TEST_F(NinshoCodeTest, RakutenDialogShowsTheFirstRowOnly) {
    TestSupport::ExpectMessages();
    // Slot 2 stored in use: row 1 is checked on opening, slot 2 is written unused and
    // otherwise unchanged.
    ASSERT_TRUE(TConfig::WriteAccountValue("RAKUTENCODE2", {"1", "second", "other01", "passw0rd", "1111"}));
    TfrmRakutenNinshoCode dialog;
    EXPECT_TRUE(Find<QRadioButton>(dialog, "radUse1")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(dialog, "radUse2")->isChecked());
    EXPECT_FALSE(Find<QLineEdit>(dialog, "edtUserID2")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(dialog, "edtUserID2")->isHidden());
    EXPECT_EQ(Find<QLabel>(dialog, "lblMessage")->text(),
              "使用する楽天投票の会員情報を入力して下さい（楽天銀行の会員情報ではありません）");

    // Empty row 1: the incomplete message, still open.
    dialog.btnOKClick();
    EXPECT_EQ(TestSupport::Dialogs().messages.last().text, "選択された口座の項目に不備があります");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A five-character id: its message and the focus on the id.
    Find<QLineEdit>(dialog, "edtUserID1")->setText("runne");
    // Password and PIN are still empty, but the id is checked first, so its message wins.
    dialog.btnOKClick();
    EXPECT_EQ(TestSupport::Dialogs().messages.last().text, "ユーザIDは6文字以上でなければなりません");
    EXPECT_EQ(dialog.focusWidget(), Find<QLineEdit>(dialog, "edtUserID1"));

    // A label and password holding a blank, a comma and a quote make the round trip.
    Find<QLineEdit>(dialog, "edtName1")->setText("home, \"main\" one");
    Find<QLineEdit>(dialog, "edtUserID1")->setText("runner77@example.jp");
    Find<QLineEdit>(dialog, "edtPassword1")->setText("Pa ss,\"w0rd");
    Find<QLineEdit>(dialog, "edtAnshoNo1")->setText("8642");
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Config->ActiveRakutenCodes, (TRakutenCodes{"runner77@example.jp", "Pa ss,\"w0rd", "8642"}));
    EXPECT_EQ(Config->ActiveRakutenSlot, 1);
    // Only the leading flag goes from 1 to 0, which leaves slot 1 as the one in use, although row
    // 2 cannot be edited in the window.
    EXPECT_EQ(TConfig::ReadAccountValue("RAKUTENCODE2"), QStringList({"0", "second", "other01", "passw0rd", "1111"}));

    // A second dialog reads the stored values again, so a fault in the quoting shows up here even
    // if the active codes above were right.
    TfrmRakutenNinshoCode again;
    EXPECT_EQ(Find<QLineEdit>(again, "edtName1")->text(), "home, \"main\" one");
    EXPECT_EQ(Find<QLineEdit>(again, "edtPassword1")->text(), "Pa ss,\"w0rd");
    EXPECT_EQ(Find<QLineEdit>(again, "edtPassword1")->echoMode(), QLineEdit::Password);
}

} // namespace
