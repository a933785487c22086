#pragma once
// TRightEdit: a single-line edit whose text is right-aligned, the numeric entry field of the
// program's windows and of the bridge's.
//
// An editable one is filled by typing over what it shows: when it takes the focus by the
// keyboard or by the program it selects its whole text, and the first click into it, when
// the user has not touched it since it took the focus, does the same (a field holding "0"
// becomes "100" when 100 is typed, not "1000"). A click that drags selects what it
// dragged, and any later click places the cursor, so a value can still be corrected. A
// field that gets the focus back with its window keeps its cursor. A read-only one behaves
// as a plain QLineEdit.
#include <QLineEdit>

class TRightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRightEdit(QWidget *parent = nullptr);
    explicit TRightEdit(const QString &text, QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Untouched since the field took the focus, its text not selected: the next click
    // selects it, on release (QLineEdit's press places the cursor and drops a selection).
    bool selectOnClick_ = true;
};
