#pragma once
// A key filter for the navigator's number edits: typed characters outside an allowed set
// are dropped (so are shortcuts that type, like paste); backspace, delete, Enter, Escape and the keys that type nothing pass.
#include <QObject>
#include <QString>

class TKeyFilter : public QObject {
    Q_OBJECT
public:
    // allowed: the characters besides the digits that may be typed ("." or ".-").
    explicit TKeyFilter(const QString &allowed, QObject *parent = nullptr);

    // Whether a typed character passes.
    bool Allows(QChar c) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString allowed_;
};
