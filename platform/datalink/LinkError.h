#pragma once
// A call that a data component fails (the component could not be created, or an
// operation raised). Callers catch it where the program catches the component's
// exceptions; the message names the operation.
#include <QString>
#include <stdexcept>

class LinkError : public std::runtime_error {
public:
    // operation: "JVOpen", "CreateComponent", ...; message: what went wrong.
    LinkError(const QString &operation, const QString &message);

    const QString &Operation() const { return operation_; }
    const QString &Message() const { return message_; }
    // "<operation>: <message>" for logs.
    QString Text() const;

private:
    QString operation_;
    QString message_;
};
