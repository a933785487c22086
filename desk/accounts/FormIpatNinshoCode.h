#pragma once
// The IPAT account dialog "IPAT認証コード": up to five accounts (label, INET-ID, subscriber
// number, PIN, P-ARS number) and the one in use. Shown modally through the dialog seam;
// accepted only after the five accounts were stored and made active.
#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmIpatNinshoCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIpatNinshoCode(QWidget *parent = nullptr);

    // btnOK: checks, asks, stores; closes with OK only when everything was stored.
    void btnOKClick();

private:
    struct Row {
        QRadioButton *Use = nullptr;
        QLineEdit *Name = nullptr;
        std::array<QLineEdit *, 4> Codes{}; // INET-ID, subscriber number, PIN, P-ARS number
    };
    void ReadIpatCode();

    std::array<Row, 5> FRows;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
