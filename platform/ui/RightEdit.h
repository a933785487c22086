#pragma once
// TRightEdit: a single-line edit whose text is right-aligned; otherwise a plain QLineEdit.
// The numeric entry fields of the program and the bridge's amount field use it.
#include <QLineEdit>

class TRightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRightEdit(QWidget *parent = nullptr);
    explicit TRightEdit(const QString &text, QWidget *parent = nullptr);
};
