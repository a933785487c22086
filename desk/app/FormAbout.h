#pragma once
// The About box "ハナレイ　バージョン情報": a picture with the version text over it and a
// close button.
#include <QDialog>

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

private:
    void btnOKClick();
};
