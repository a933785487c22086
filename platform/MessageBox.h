#pragma once
// The message-box seam of the code without widgets: the data layer and the logic ask for a
// box, a busy cursor or a beep here, and whoever runs the program answers. The program
// installs the widget side at start (Dialogs::InstallScreenHandlers in platform/ui); tests
// install a recorder. Without a handler a box is not shown: it is written to the standard
// error stream and answered with its default button, so a program without a screen never
// blocks.
//
// Icon and button values equal the widget toolkit's, so the widget side converts by cast.
#include <QFlags>
#include <QString>
#include <functional>

class QObject;

namespace MessageBox {

enum class Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };

enum Button : unsigned {
    NoButton = 0x00000000,
    Ok = 0x00000400,
    Save = 0x00000800,
    Open = 0x00002000,
    Yes = 0x00004000,
    YesToAll = 0x00008000,
    No = 0x00010000,
    NoToAll = 0x00020000,
    Abort = 0x00040000,
    Retry = 0x00080000,
    Ignore = 0x00100000,
    Close = 0x00200000,
    Cancel = 0x00400000,
    Discard = 0x00800000,
    Help = 0x01000000,
};
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

struct Request {
    QObject *parent = nullptr; // the owner window, or null
    Icon icon = Icon::Information;
    QString title;
    QString text;
    Buttons buttons = Ok;
    Button defaultButton = NoButton;
    // A check box under the text (empty: none), such as "use this answer for the rest"; when
    // the box closes, *checked says whether it was ticked (false when no box was shown).
    QString checkBox;
    bool *checked = nullptr;
};

// The button a box answers when nobody presses one: its default, else Ok when offered,
// else the first button offered.
Button DefaultAnswer(const Request &request);

using Handler = std::function<Button(const Request &)>;

// Every message box goes through here; returns the button pressed. Once a termination
// request arrived (platform/Termination) no box is shown any more: each answers its default.
Button Show(const Request &request);

// Short forms.
Button Information(QObject *parent, const QString &title, const QString &text);
Button Warning(QObject *parent, const QString &title, const QString &text);
Button Critical(QObject *parent, const QString &title, const QString &text);
Button Question(QObject *parent, const QString &title, const QString &text, Buttons buttons = Buttons(Yes | No),
                Button defaultButton = No);

// The handler that shows boxes; an empty function returns to the default (no box).
void SetHandler(Handler handler);
bool HasHandler();

// The busy cursor and the beep, through hooks of the widget side (nothing without them).
struct CursorHooks {
    std::function<void()> set;     // pushes the busy cursor
    std::function<void()> restore; // pops it again
};
void SetCursorHooks(CursorHooks hooks);
void SetBeepHook(std::function<void()> beep);
void Beep();

// Shows the busy cursor for its lifetime.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace MessageBox
