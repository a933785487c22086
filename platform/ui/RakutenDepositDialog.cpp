/*
 * Builds a modal form from a deposit request and turns the user's reply into an optional answer.
 * The installed hook creates the dialog on the stack, runs it through Dialogs::ExecModal and reads
 * both fields only after an accepted close; any other result gives an empty optional. The two
 * texts leave here exactly as typed, so whoever receives the answer must judge them.
 */
#include "platform/ui/RakutenDepositDialog.h"

#include "platform/datalink/RakutenDepositHook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowTitle.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TRakutenDepositDialog::TRakutenDepositDialog(const TRakutenDepositRequest &request, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgRakutenDeposit"));
    setWindowTitle(QStringLiteral("楽天競馬 入金"));
    auto *lblUser = new QLabel(request.userId, this);
    lblUser->setObjectName(QStringLiteral("lblUserId"));
    edtAmount_ = new QLineEdit(QString::number(request.proposed), this);
    edtAmount_->setObjectName(QStringLiteral("edtAmount"));
    // Seven characters make 9999999 the largest amount that can be typed. The input hint below
    // only advises an input method; it does not filter keys.
    edtAmount_->setMaxLength(7);
    edtAmount_->setInputMethodHints(Qt::ImhDigitsOnly);
    edtPin_ = new QLineEdit(this);
    edtPin_->setObjectName(QStringLiteral("edtPin"));
    edtPin_->setEchoMode(QLineEdit::Password);
    edtPin_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ユーザーID"), lblUser);
    form->addRow(QStringLiteral("入金額（円）"), edtAmount_);
    form->addRow(QStringLiteral("暗証番号"), edtPin_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The amount already holds the proposal, so typing starts at the PIN.
    edtPin_->setFocus();
    // Wide enough for the window manager to show the whole title.
    setMinimumWidth(qMax(layout->minimumSize().width(), WindowTitle::LeastWidth(this)));
}

QString TRakutenDepositDialog::Amount() const { return edtAmount_->text(); }

QString TRakutenDepositDialog::Pin() const { return edtPin_->text(); }

void TRakutenDepositDialog::Install() {
    DataLink::SetDepositDialogHook([](const TRakutenDepositRequest &request) -> std::optional<TRakutenDepositAnswer> {
        // With no active window the parent is null and the dialog opens without an owner.
        TRakutenDepositDialog dialog(request, QApplication::activeWindow());
        if (Dialogs::ExecModal(&dialog) != QDialog::Accepted)
            return std::nullopt;
        return TRakutenDepositAnswer{dialog.Amount(), dialog.Pin()};
    });
}
