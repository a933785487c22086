#pragma once
// A key filter for the navigator's number edits: typed characters outside an allowed set
// are dropped. Keys that type no character pass: backspace, delete, Enter, Escape, Tab,
// the arrows and the shortcuts with Ctrl (select all, copy, cut, undo). A paste passes only
// when every character it brings could be typed.
#include <QObject>
#include <QString>

class TKeyFilter : public QObject {
    Q_OBJECT
public:
    // allowed: the characters besides the digits that may be typed ("." or ".-").
    explicit TKeyFilter(const QString &allowed, QObject *parent = nullptr);

    // Whether a typed character passes.
    bool Allows(QChar c) const;
    // Whether every character of a pasted text passes.
    bool AllowsText(const QString &text) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString allowed_;
};
