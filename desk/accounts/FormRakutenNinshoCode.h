#pragma once
// The Rakuten account dialog "楽天認証情報": the member's user id (e-mail address),
// password and PIN of the Rakuten betting service. Five rows are kept in the registry; the
// dialog shows and edits the first only. Shown modally through the dialog seam; accepted
// only after the accounts were stored and made active.
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRakutenNinshoCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRakutenNinshoCode(QWidget *parent = nullptr);

    void btnOKClick();

private:
    struct Row {
        QRadioButton *Use = nullptr;
        QLineEdit *Name = nullptr;
        std::array<QLineEdit *, 3> Codes{}; // user id, password, PIN
    };
    void ReadRakutenCode();
    void ShowFirstRowOnly();

    std::array<Row, 5> FRows;
    QLabel *lblMessage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
