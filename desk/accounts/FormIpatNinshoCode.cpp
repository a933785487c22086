/*
 * Lets the user edit five IPAT accounts and choose the one in use. The constructor builds a grid
 * of widgets, keeps them in FRows and fills them from the stored rows. OK gathers all five rows
 * again, has NinshoCode check them, and asks for confirmation if none is chosen. Only a successful
 * store closes the dialog with acceptance; each other outcome leaves it open with the input
 * intact. The four codes keep one order throughout, so an index means the same field in the
 * widgets, the rows and the check result.
 */
#include "desk/accounts/FormIpatNinshoCode.h"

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
// Object name stems in the order of Row::Codes. The row number is appended, so the first row holds
// edtInetID1 and the fifth edtInetID5.
const char *const kCodeNames[4] = {"edtInetID", "edtKanyushaNo", "edtAnshoNo", "edtParsNo"};
// Limits count characters, whereas the OK check counts Shift-JIS bytes. Eight full-width
// characters fit an 8-character field but count as 16 bytes and are refused.
const int kMaxLength[4] = {8, 8, 4, 4};
} // namespace

TfrmIpatNinshoCode::TfrmIpatNinshoCode(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmIpatNinshoCode"));
    setWindowTitle(QStringLiteral("IPAT認証コード"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(474, 283);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("使用するPAT認証コードを選択／入力して下さい"), this));
    auto *grid = new QGridLayout;
    const char *titles[] = {"使用", "識別名（任意）", "INET-ID", "加入者番号", "暗証番号", "P-ARS番号"};
    for (int c = 0; c < 6; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(titles[c]), this), 0, c);
    auto *group = new QButtonGroup(this); // at most one account in use
    for (int n = 0; n < 5; ++n) {
        const QString number = QString::number(n + 1);
        // Rows are 0-based in FRows but 1-based in object names and in the grid, whose row 0 holds
        // the headings.
        Row &row = FRows[size_t(n)];
        row.Use = new QRadioButton(this);
        row.Use->setObjectName(QStringLiteral("radUse") + number);
        // The group is exclusive: checking one button unchecks the others, and clicking the
        // checked one does not clear it. Having no row in use is thus only possible while none has
        // been checked since the dialog opened.
        group->addButton(row.Use);
        row.Name = new QLineEdit(this);
        row.Name->setObjectName(QStringLiteral("edtName") + number);
        grid->addWidget(row.Use, n + 1, 0);
        grid->addWidget(row.Name, n + 1, 1);
        for (int f = 0; f < 4; ++f) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QLatin1String(kCodeNames[f]) + number);
            edit->setMaxLength(kMaxLength[f]);
            // Fields 2 and 3, the PIN and the P-ARS number, are masked.
            if (f >= 2)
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
    connect(btnOK, &QPushButton::clicked, this, &TfrmIpatNinshoCode::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loading comes last because it writes into the widgets created above.
    ReadIpatCode();
}

void TfrmIpatNinshoCode::ReadIpatCode() {
    const TIpatRows rows = NinshoCode::ReadIpatRows();
    for (size_t n = 0; n < 5; ++n) {
        const TIpatRow &r = rows[n];
        // If several stored rows carry the use flag, the last of them ends up checked, because
        // each checked button unchecks the one before.
        FRows[n].Use->setChecked(r.Use);
        FRows[n].Name->setText(r.Name);
        const QString codes[4] = {r.InetId, r.KanyushaNo, r.AnshoNo, r.ParsNo};
        for (size_t f = 0; f < 4; ++f)
            FRows[n].Codes[f]->setText(codes[f]);
    }
}

void TfrmIpatNinshoCode::btnOKClick() {
    TIpatRows rows;
    for (size_t n = 0; n < 5; ++n) {
        const Row &w = FRows[n];
        // The values follow the member order of TIpatRow; a swap here would store a code under the
        // wrong field.
        rows[n] = {w.Use->isChecked(),       w.Name->text(),          w.Codes[0]->text(),
                   w.Codes[1]->text(),       w.Codes[2]->text(),      w.Codes[3]->text()};
    }
    const TNinshoCheck check = NinshoCode::CheckIpatRows(rows);
    if (check.Result == TNinshoCheck::Kind::Error) {
        Dialogs::Critical(this, windowTitle(), check.Message);
        // Field is -1 when the error concerns a whole row, as with a chosen row that has no codes;
        // the focus then stays where it is.
        if (check.Row >= 0 && check.Field >= 0)
            FRows[size_t(check.Row)].Codes[size_t(check.Field)]->setFocus();
        return;
    }
    // The question appears only when no row is checked. Any answer but Yes returns to the dialog
    // with nothing stored.
    if (check.Result == TNinshoCheck::Kind::AskNoneSelected &&
        Dialogs::Question(this, windowTitle(), QStringLiteral("使用する口座が選択されていませんが終了しますか？")) !=
            QMessageBox::Yes)
        return;
    QString error;
    // Without Config nothing is stored and the box shows no reason after its text.
    if (!Config || !NinshoCode::StoreIpatRows(rows, *Config, &error)) {
        Dialogs::Critical(this, windowTitle(),
                          QStringLiteral("認証コードを保存できませんでした。使用中の認証コードは変わりません。\r\n") + error);
        return;
    }
    accept();
}
