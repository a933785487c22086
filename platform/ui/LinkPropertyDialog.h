#pragma once
// The data-component stand-in's own small settings dialog ("ShowPropertyDialog"): which
// component, its root folder, its version and download pacing, and any malformed line of
// its link.ini. Shown modally through the dialog seam.
#include <QDialog>

struct TLinkPropertyInfo;
class QLabel;

class TLinkPropertyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLinkPropertyDialog(const TLinkPropertyInfo &info, QWidget *parent = nullptr);

    // Installs the hook through which the components show this dialog (owner: the active
    // window). The program calls it once at start.
    static void Install();

private:
    QLabel *lblRoot_;
};
