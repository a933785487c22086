#pragma once
// The one seam for everything modal or outward: message boxes, modal dialogs, the busy
// cursor, the beep and opening web addresses. Tests install handlers so that nothing
// ever blocks on a modal loop.
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QWidget;

namespace Dialogs {

struct MessageRequest {
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
using ModalHandler = std::function<int(QDialog *)>;
using UrlHandler = std::function<bool(const QUrl &)>;

// Every message box of the program goes through here; returns the button pressed.
QMessageBox::StandardButton Message(const MessageRequest &request);

// Short forms.
QMessageBox::StandardButton Information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::No);

// Every modal dialog is shown through here; returns the dialog's result code.
int ExecModal(QDialog *dialog);

// Opens an address in the default browser.
bool OpenUrl(const QUrl &url);

void Beep();

// Test handlers; an empty function returns to the real behaviour.
void SetMessageHandler(MessageHandler handler);
void SetModalHandler(ModalHandler handler);
void SetUrlHandler(UrlHandler handler);

// Shows the busy cursor for its lifetime.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace Dialogs
