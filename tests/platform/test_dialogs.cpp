// The screen side of the message-box seam: a real box closed from outside answers its
// default, a termination request shows no further box or dialog, and a busy cursor set by
// the work that reports is the work's own again when the box closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/MessageBox.h"
#include "platform/Termination.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/UiClick.h"
#include <QCheckBox>
#include <QPushButton>

namespace {

class ScreenDialogs : public ::testing::Test {
protected:
    // Real boxes, as in the program.
    void SetUp() override {
        MessageBox::SetHandler({});
        Dialogs::SetModalHandler({});
        Dialogs::InstallScreenHandlers();
    }
    void TearDown() override {
        TestSupport::InstallDefaultDialogHandlers();
        Termination::Reset();
    }
};

TEST_F(ScreenDialogs, ABoxClosedFromOutsideAnswersItsDefault) {
    bool wasOpen = false;
    QTimer::singleShot(50, [&] {
        wasOpen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        Dialogs::CloseOpenModals();
    });
    MessageBox::BusyCursor busy;
    QCursor *duringBox = nullptr;
    QTimer::singleShot(20, [&] { duringBox = QGuiApplication::overrideCursor(); });
    const auto answer = MessageBox::Question(nullptr, QStringLiteral("確認"), QStringLiteral("続けますか"),
                                             MessageBox::Yes | MessageBox::No, MessageBox::No);
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(answer, MessageBox::No);
    ASSERT_NE(duringBox, nullptr);
    EXPECT_EQ(duringBox->shape(), Qt::ArrowCursor) << "no busy cursor over the box";
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the work's cursor is back";
}

TEST_F(ScreenDialogs, AModalDialogClosedFromOutsideIsRejected) {
    QDialog dialog;
    QTimer::singleShot(50, [] { Dialogs::CloseOpenModals(); });
    EXPECT_EQ(Dialogs::ExecModal(&dialog), QDialog::Rejected);
}

TEST_F(ScreenDialogs, AfterATerminationRequestNothingIsShown) {
    Termination::Request();
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_EQ(MessageBox::Critical(nullptr, QStringLiteral("エラー"), QStringLiteral("x")), MessageBox::Ok);
    EXPECT_EQ(MessageBox::Question(nullptr, QStringLiteral("確認"), QStringLiteral("y")), MessageBox::No);
    QDialog dialog;
    EXPECT_EQ(Dialogs::ExecModal(&dialog), QDialog::Rejected);
    EXPECT_FALSE(shown);
}

// A box with a check box: ticked with a click where it is drawn, the answer and the tick
// both come back; left alone, it comes back unticked.
TEST_F(ScreenDialogs, ACheckBoxUnderTheTextComesBackWithTheAnswer) {
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        QString why;
        bool clicked = false;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->checkBox())
                return;
            clicked = !tick || TestSupport::ClickWhereDrawn(box->checkBox(), &why);
            TestSupport::ClickWhereDrawn(box->button(QMessageBox::Yes), &why);
        });
        MessageBox::Request request;
        request.icon = MessageBox::Icon::Question;
        request.title = QStringLiteral("確認");
        request.text = QStringLiteral("続けますか");
        request.buttons = MessageBox::Yes | MessageBox::No;
        request.defaultButton = MessageBox::No;
        request.checkBox = QStringLiteral("残りの3件の確認にも同じ答えを使う");
        bool checked = !tick;
        request.checked = &checked;
        EXPECT_EQ(MessageBox::Show(request), MessageBox::Yes) << why.toStdString();
        EXPECT_TRUE(clicked) << why.toStdString();
        EXPECT_EQ(checked, tick);
    }
}

} // namespace
