/*
 * Keeps one handler, one pair of cursor hooks and one beep hook for the whole process, and sends
 * requests to whichever is set at that moment. The four short forms only fill a Request and pass
 * it to Show, which picks between the handler and DefaultAnswer. Setting a handler or hook
 * replaces the previous one.
 */
#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/Termination.h"

namespace {

// A static inside the function is built on first use, so a handler can be set even while other
// files' globals are still being initialised.
MessageBox::Handler &TheHandler() {
    static MessageBox::Handler handler;
    return handler;
}

MessageBox::CursorHooks &TheCursorHooks() {
    static MessageBox::CursorHooks hooks;
    return hooks;
}

std::function<void()> &TheBeep() {
    static std::function<void()> beep;
    return beep;
}

} // namespace

namespace MessageBox {

Button DefaultAnswer(const Request &request) {
    if (request.defaultButton != NoButton)
        return request.defaultButton;
    if (request.buttons.testFlag(Ok) || request.buttons == Buttons())
        return Ok;
    // Lowest bit first: Retry with Cancel and no default gives Retry, as 0x00080000 comes before
    // 0x00400000's bit is reached only if numerically smaller, so the enum's values set the order.
    // The shift ends at 0 once the top bit drops out.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (request.buttons.toInt() & bit)
            return static_cast<Button>(bit);
    }
    return Ok;
}

Button Show(const Request &request) {
    // Cleared before any return, so the caller reads false unless the handler sets it.
    if (request.checked)
        *request.checked = false;
    if (Termination::Requested())
        return DefaultAnswer(request);
    if (TheHandler())
        return TheHandler()(request);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
    return DefaultAnswer(request);
}

Button Information(QObject *parent, const QString &title, const QString &text) {
    return Show({parent, Icon::Information, title, text, Ok, Ok, {}, nullptr});
}

Button Warning(QObject *parent, const QString &title, const QString &text) {
    return Show({parent, Icon::Warning, title, text, Ok, Ok, {}, nullptr});
}

Button Critical(QObject *parent, const QString &title, const QString &text) {
    return Show({parent, Icon::Critical, title, text, Ok, Ok, {}, nullptr});
}

Button Question(QObject *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton) {
    return Show({parent, Icon::Question, title, text, buttons, defaultButton, {}, nullptr});
}

void SetHandler(Handler handler) { TheHandler() = std::move(handler); }

bool HasHandler() { return static_cast<bool>(TheHandler()); }

void SetCursorHooks(CursorHooks hooks) { TheCursorHooks() = std::move(hooks); }

void SetBeepHook(std::function<void()> beep) { TheBeep() = std::move(beep); }

void Beep() {
    if (TheBeep())
        TheBeep()();
}

BusyCursor::BusyCursor() {
    if (TheCursorHooks().set)
        TheCursorHooks().set();
}

// Calls the restore hook set now, not the one present at construction, so hooks should not change
// while a BusyCursor lives.
BusyCursor::~BusyCursor() {
    if (TheCursorHooks().restore)
        TheCursorHooks().restore();
}

} // namespace MessageBox
