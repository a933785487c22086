#pragma once
// The Rakuten stand-in's own small deposit window: the account, the amount and the PIN, with
// OK and cancel. Shown modally through the dialog seam; the stand-in judges what was typed.
#include <QDialog>

struct TRakutenDepositRequest;
class QLineEdit;

class TRakutenDepositDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRakutenDepositDialog(const TRakutenDepositRequest &request, QWidget *parent = nullptr);

    QString Amount() const;
    QString Pin() const;

    // Installs the hook through which the stand-in shows this window (owner: the active
    // window). The program calls it once at start.
    static void Install();

private:
    QLineEdit *edtAmount_;
    QLineEdit *edtPin_;
};
