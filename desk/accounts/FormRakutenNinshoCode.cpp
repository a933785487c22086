/*
 * Edits the Rakuten account in use, although five rows are loaded and stored. The constructor
 * builds and fills all five rows, then ShowFirstRowOnly hides rows two to five and marks the first
 * as the one in use. OK gathers every row, checks the first, and stores all five together, so the
 * hidden rows travel through their widgets back to the registry. The dialog is accepted only after
 * a successful store; a failed check or store leaves it open.
 */
#include "desk/accounts/FormRakutenNinshoCode.h"

#include "data/ClassConfig.h"
#include "desk/accounts/UnitNinshoCode.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// This order is shared by Row::Codes, the code members of TRakutenRow and the Field index of the
// check result; change them together.
const char *const kCodeNames[3] = {"edtUserID", "edtPassword", "edtAnshoNo"};
// These are upper limits in characters. The lower limits for user id and password, and the exact
// PIN length, are tested when OK is pressed.
const int kMaxLength[3] = {100, 128, 4};
} // namespace

TfrmRakutenNinshoCode::TfrmRakutenNinshoCode(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRakutenNinshoCode"));
    setWindowTitle(QStringLiteral("楽天認証情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(628, 283);

    auto *layout = new QVBoxLayout(this);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    layout->addWidget(lblMessage);
    auto *grid = new QGridLayout;
    const char *titles[] = {"使用", "識別名（任意）", "ユーザID（メールアドレス）", "パスワード", "暗証番号"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(titles[c]), this), 0, c);
    auto *group = new QButtonGroup(this);
    for (int n = 0; n < 5; ++n) {
        const QString number = QString::number(n + 1);
        Row &row = FRows[size_t(n)];
        row.Use = new QRadioButton(this);
        row.Use->setObjectName(QStringLiteral("radUse") + number);
        // Buttons in this group exclude each other, which ShowFirstRowOnly relies on to clear the
        // use mark of a hidden row.
        group->addButton(row.Use);
        row.Name = new QLineEdit(this);
        row.Name->setObjectName(QStringLiteral("edtName") + number);
        grid->addWidget(row.Use, n + 1, 0);
        grid->addWidget(row.Name, n + 1, 1);
        for (int f = 0; f < 3; ++f) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QLatin1String(kCodeNames[f]) + number);
            edit->setMaxLength(kMaxLength[f]);
            // The password and the PIN are masked; the user id stays readable.
            if (f >= 1)
                edit->setEchoMode(QLineEdit::Password);
            row.Codes[size_t(f)] = edit;
            grid->addWidget(edit, n + 1, f + 2);
        }
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmRakutenNinshoCode::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The order matters: loading can check a later row, and ShowFirstRowOnly then moves the mark
    // to the first. The other way round, a stored mark on row 3 would win and leave the visible
    // row unused.
    ReadRakutenCode();
    ShowFirstRowOnly();
}

void TfrmRakutenNinshoCode::ReadRakutenCode() {
    const TRakutenRows rows = NinshoCode::ReadRakutenRows();
    for (size_t n = 0; n < 5; ++n) {
        const TRakutenRow &r = rows[n];
        FRows[n].Use->setChecked(r.Use);
        FRows[n].Name->setText(r.Name);
        const QString codes[3] = {r.UserId, r.Password, r.AnshoNo};
        for (size_t f = 0; f < 3; ++f)
            FRows[n].Codes[f]->setText(codes[f]);
    }
}

void TfrmRakutenNinshoCode::ShowFirstRowOnly() {
    lblMessage->setText(
        QStringLiteral("使用する楽天投票の会員情報を入力して下さい（楽天銀行の会員情報ではありません）"));
    // The width is kept and only the height shrinks, since four of the five rows disappear.
    resize(width(), 175);
    for (size_t n = 1; n < 5; ++n) {
        // The widgets are hidden, not deleted, because btnOKClick still reads their texts.
        QWidget *widgets[] = {FRows[n].Use, FRows[n].Name, FRows[n].Codes[0], FRows[n].Codes[1], FRows[n].Codes[2]};
        for (QWidget *w : widgets) {
            w->setEnabled(false);
            w->setVisible(false);
        }
    }
    // Checking the first button clears the others, so the next store writes "1" for row one and
    // "0" for the rest. No question about a missing choice is needed here.
    FRows[0].Use->setChecked(true);
}

void TfrmRakutenNinshoCode::btnOKClick() {
    TRakutenRows rows;
    for (size_t n = 0; n < 5; ++n) {
        const Row &w = FRows[n];
        // Hidden rows are included so that their labels and codes are written back instead of
        // being replaced by empty rows.
        rows[n] = {w.Use->isChecked(), w.Name->text(), w.Codes[0]->text(), w.Codes[1]->text(), w.Codes[2]->text()};
    }
    // Only the visible row is checked; the user could not correct an error in a hidden one.
    const TNinshoCheck check = NinshoCode::CheckRakutenRow(rows[0]);
    if (check.Result == TNinshoCheck::Kind::Error) {
        Dialogs::Critical(this, windowTitle(), check.Message);
        // A completely empty row gives Field -1 and moves no focus. A short password gives Field 1
        // and puts the cursor into the password field.
        if (check.Field >= 0)
            FRows[0].Codes[size_t(check.Field)]->setFocus();
        return;
    }
    QString error;
    // On failure the dialog stays open with the input, so the user can try again, for example once
    // a running vote has ended.
    if (!Config || !NinshoCode::StoreRakutenRows(rows, *Config, &error)) {
        Dialogs::Critical(this, windowTitle(),
                          QStringLiteral("会員情報を保存できませんでした。使用中の会員情報は変わりません。\r\n") + error);
        return;
    }
    accept();
}
