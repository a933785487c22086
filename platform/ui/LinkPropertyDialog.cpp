/*
 * Shows the properties of a data link component as plain labels and reports whether the user
 * confirmed. Install registers a hook that builds the dialog from the info it receives, runs it
 * through Dialogs::ExecModal and turns the outcome into a number. Nothing is edited or written
 * back, so OK and Cancel differ only in that result.
 */
#include "platform/ui/LinkPropertyDialog.h"

#include "platform/datalink/LinkPropertyHook.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

// The texts are copied into labels here, so info need not outlive the constructor. A downloadStep
// of 500 is shown as "500", while zero or less is shown as "一括" (all at once). The row for bad
// link.ini lines appears only when there are some, one problem to a line.
TLinkPropertyDialog::TLinkPropertyDialog(const TLinkPropertyInfo &info, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgLinkProperty"));
    setWindowTitle(info.progId + QStringLiteral(" のプロパティ"));
    auto *form = new QFormLayout;
    auto *lblProgId = new QLabel(info.progId, this);
    lblProgId->setObjectName(QStringLiteral("lblProgId"));
    lblRoot_ = new QLabel(info.where, this);
    lblRoot_->setObjectName(QStringLiteral("lblRoot"));
    lblRoot_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *lblVersion = new QLabel(info.version, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto *lblStep = new QLabel(info.downloadStep > 0 ? QString::number(info.downloadStep)
                                                     : QStringLiteral("一括"), this);
    lblStep->setObjectName(QStringLiteral("lblDownloadStep"));
    form->addRow(QStringLiteral("コンポーネント"), lblProgId);
    form->addRow(QStringLiteral("データフォルダ"), lblRoot_);
    form->addRow(QStringLiteral("バージョン"), lblVersion);
    form->addRow(QStringLiteral("ダウンロード単位"), lblStep);
    if (!info.problems.isEmpty()) {
        auto *lblProblems = new QLabel(info.problems.join(QLatin1Char('\n')), this);
        lblProblems->setObjectName(QStringLiteral("lblProblems"));
        form->addRow(QStringLiteral("link.ini の不正な行"), lblProblems);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TLinkPropertyDialog::Install() {
    // The dialog lives only for this call, with the active window, if there is one, as its parent.
    // Accepting gives 0; Cancel, closing the window or a termination request gives -2, because
    // ExecModal then returns Rejected.
    DataLink::SetPropertyDialogHook([](const TLinkPropertyInfo &info) {
        TLinkPropertyDialog dialog(info, QApplication::activeWindow());
        return Dialogs::ExecModal(&dialog) == QDialog::Accepted ? 0 : -2;
    });
}
