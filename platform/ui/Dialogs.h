#pragma once
// The widget side of the one seam for everything modal or outward: message boxes, modal
// dialogs, the busy cursor, the beep and opening web addresses. Message boxes go through
// the core seam (platform/MessageBox.h), which code without widgets uses directly; this
// header offers it with the widget toolkit's types for window code, and
// InstallScreenHandlers() makes the core seam show real boxes. Tests install handlers so
// that nothing ever blocks on a modal loop.
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/MessageBox.h"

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
    QString checkBox;       // a check box under the text (empty: none)
    bool *checked = nullptr; // set when the box closes: whether it was ticked
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
using ModalHandler = std::function<int(QDialog *)>;
using UrlHandler = std::function<bool(const QUrl &)>;

// Every message box of the program goes through here (and the core seam); returns the
// button pressed.
QMessageBox::StandardButton Message(const MessageRequest &request);

// Short forms.
QMessageBox::StandardButton Information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::No);

// Every modal dialog is shown through here; returns the dialog's result code. After a
// termination request no dialog is shown (Rejected).
int ExecModal(QDialog *dialog);

// Opens an address in the default browser.
bool OpenUrl(const QUrl &url);

void Beep();

// The program's start: message boxes of the core seam become real boxes (a handler
// installed before, such as a test's, stays), the busy cursor and the beep reach the screen.
void InstallScreenHandlers();

// Closes every message box and modal dialog that is open now (each answers as if closed
// by its window's close button); used when the program is asked to end.
void CloseOpenModals();

// Test handlers; an empty function returns to the real behaviour. A message handler set
// here answers the core seam as well.
void SetMessageHandler(MessageHandler handler);
void SetModalHandler(ModalHandler handler);
void SetUrlHandler(UrlHandler handler);

// Conversions between the core seam's request and this one.
MessageRequest ToWidgetRequest(const MessageBox::Request &request);
MessageBox::Request ToCoreRequest(const MessageRequest &request);

// Shows the busy cursor for its lifetime.
using BusyCursor = MessageBox::BusyCursor;

} // namespace Dialogs
