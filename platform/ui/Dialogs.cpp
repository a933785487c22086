/*
 * Routes message boxes, modal dialogs, the busy cursor, the beep and web addresses through
 * replaceable handlers, with the real screen as the fallback. A window's message is turned into a
 * core request and given to MessageBox::Show; the handlers set here, ShowOnScreen or the wrapper
 * made by SetMessageHandler, turn it back into widget types. Dialogs run here stand in gOpen while
 * their nested event loop runs, which lets CloseOpenModals reject them from the innermost
 * outwards.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>

#include "platform/Termination.h"

namespace {

Dialogs::ModalHandler gModalHandler;
Dialogs::UrlHandler gUrlHandler;
// The boxes and dialogs open now, innermost last.
QList<QPointer<QDialog>> gOpen;

// Keeps a dialog in gOpen for the length of its exec(). The destructor drops the last entry,
// whichever it is, which is right because nested loops end in the reverse order of their start. A
// guard must therefore stay a local variable around exec().
class TOpenGuard {
public:
    explicit TOpenGuard(QDialog *dialog) { gOpen.append(dialog); }
    ~TOpenGuard() { gOpen.removeLast(); }
    TOpenGuard(const TOpenGuard &) = delete;
    TOpenGuard &operator=(const TOpenGuard &) = delete;
};

// Widgets need a QApplication. Under a plain QCoreApplication or QGuiApplication, or with none,
// this is false: message boxes then give their default answer and the beep is silent.
bool HaveWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

MessageBox::Button ShowOnScreen(const MessageBox::Request &core) {
    if (!HaveWidgets())
        return MessageBox::DefaultAnswer(core);
    const Dialogs::MessageRequest request = Dialogs::ToWidgetRequest(core);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    if (!request.checkBox.isEmpty())
        box.setCheckBox(new QCheckBox(request.checkBox, &box));
    // A busy cursor of the work that reports must not stand over the box; whoever set it
    // keeps it, and gets it back when the box closes.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack: the arrow is pushed over the busy cursor and one restore
    // uncovers it again. Both calls must depend on the same flag, or the caller's own cursor would
    // be popped.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    int result;
    {
        TOpenGuard open(&box);
        result = box.exec();
    }
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    // Read before the default answer below can return, so the tick is reported even when the box
    // was closed from outside.
    if (request.checked && box.checkBox())
        *request.checked = box.checkBox()->isChecked();
    // A box closed from outside (a termination request) answers its default.
    if (result == 0 || !(static_cast<unsigned>(result) & core.buttons.toInt()))
        return MessageBox::DefaultAnswer(core);
    return static_cast<MessageBox::Button>(result);
}

} // namespace

namespace Dialogs {

// Enum values cross by number, so the core's icons and buttons must keep the values of
// QMessageBox. A core parent that is not a widget gives a box without a parent. The checked
// pointer is passed on as it is and must stay valid until the box closes. A window's message
// passes through both conversions, so a new field has to be added to each.
MessageRequest ToWidgetRequest(const MessageBox::Request &request) {
    MessageRequest r;
    r.parent = request.parent && request.parent->isWidgetType() ? static_cast<QWidget *>(request.parent) : nullptr;
    r.icon = static_cast<QMessageBox::Icon>(request.icon);
    r.title = request.title;
    r.text = request.text;
    r.buttons = QMessageBox::StandardButtons::fromInt(request.buttons.toInt());
    r.defaultButton = static_cast<QMessageBox::StandardButton>(request.defaultButton);
    r.checkBox = request.checkBox;
    r.checked = request.checked;
    return r;
}

MessageBox::Request ToCoreRequest(const MessageRequest &request) {
    MessageBox::Request r;
    r.parent = request.parent;
    r.icon = static_cast<MessageBox::Icon>(request.icon);
    r.title = request.title;
    r.text = request.text;
    r.buttons = MessageBox::Buttons::fromInt(request.buttons.toInt());
    r.defaultButton = static_cast<MessageBox::Button>(request.defaultButton);
    r.checkBox = request.checkBox;
    r.checked = request.checked;
    return r;
}

QMessageBox::StandardButton Message(const MessageRequest &request) {
    return static_cast<QMessageBox::StandardButton>(MessageBox::Show(ToCoreRequest(request)));
}

// The short forms fill MessageRequest by position, so reordering its fields means changing them
// too.
QMessageBox::StandardButton Information(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, {}, nullptr});
}

QMessageBox::StandardButton Warning(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, {}, nullptr});
}

QMessageBox::StandardButton Critical(QWidget *parent, const QString &title, const QString &text) {
    return Message({parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok, {}, nullptr});
}

QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
    return Message({parent, QMessageBox::Question, title, text, buttons, defaultButton, {}, nullptr});
}

// The termination check comes first, so after a request to end even an installed handler is not
// asked. A dialog given to the handler is not entered in gOpen, since no event loop is started
// here for it.
int ExecModal(QDialog *dialog) {
    if (Termination::Requested())
        return QDialog::Rejected;
    if (gModalHandler)
        return gModalHandler(dialog);
    TOpenGuard open(dialog);
    return dialog->exec();
}

bool OpenUrl(const QUrl &url) {
    if (gUrlHandler)
        return gUrlHandler(url);
    return QDesktopServices::openUrl(url);
}

void Beep() { MessageBox::Beep(); }

void InstallScreenHandlers() {
    if (!MessageBox::HasHandler())
        MessageBox::SetHandler(ShowOnScreen);
    // Unlike the message handler, the cursor and beep hooks are set without asking whether others
    // are in place. The first function pushes a wait cursor and the second pops one; both test for
    // a QGuiApplication, so the pushes and pops stay paired.
    MessageBox::SetCursorHooks({
        [] {
            if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        },
        [] {
            if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                QGuiApplication::restoreOverrideCursor();
        },
    });
    MessageBox::SetBeepHook([] {
        if (HaveWidgets())
            QApplication::beep();
    });
}

// Works on a copy because gOpen may change while dialogs react to reject(), and a QPointer reads
// null once its dialog is gone. An exec() returns only after the loops nested inside it have
// ended, so this function comes back before the callers have their answers.
void CloseOpenModals() {
    // Innermost first: each close ends one nested loop once control returns to it.
    const QList<QPointer<QDialog>> open = gOpen;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (*it)
            (*it)->reject();
    }
    // A modal dialog opened some other way (a standard file dialog, say).
    if (HaveWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    }
}

void SetMessageHandler(MessageHandler handler) {
    if (!handler) {
        MessageBox::SetHandler(ShowOnScreen);
        return;
    }
    // Wraps the handler for the core seam: the request is converted on the way in, the button goes
    // back by number.
    MessageBox::SetHandler([handler = std::move(handler)](const MessageBox::Request &request) {
        return static_cast<MessageBox::Button>(handler(ToWidgetRequest(request)));
    });
}

void SetModalHandler(ModalHandler handler) { gModalHandler = std::move(handler); }
void SetUrlHandler(UrlHandler handler) { gUrlHandler = std::move(handler); }

} // namespace Dialogs
