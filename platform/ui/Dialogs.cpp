#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>

namespace {
Dialogs::MessageHandler gMessageHandler;
Dialogs::ModalHandler gModalHandler;
Dialogs::UrlHandler gUrlHandler;
} // namespace

namespace Dialogs {

QMessageBox::StandardButton Message(const MessageRequest &request) {
    if (gMessageHandler)
        return gMessageHandler(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton Information(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton Warning(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton Critical(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
    return Message({parent, QMessageBox::Question, title, text, buttons, defaultButton});
}

int ExecModal(QDialog *dialog) {
    if (gModalHandler)
        return gModalHandler(dialog);
    return dialog->exec();
}

bool OpenUrl(const QUrl &url) {
    if (gUrlHandler)
        return gUrlHandler(url);
    return QDesktopServices::openUrl(url);
}

void Beep() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

void SetMessageHandler(MessageHandler handler) { gMessageHandler = std::move(handler); }
void SetModalHandler(ModalHandler handler) { gModalHandler = std::move(handler); }
void SetUrlHandler(UrlHandler handler) { gUrlHandler = std::move(handler); }

BusyCursor::BusyCursor() {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

} // namespace Dialogs
