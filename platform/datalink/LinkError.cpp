/*
 * Keeps the two parts beside the joined what() text, so catchers can read the operation without
 * parsing.
 */
#include "platform/datalink/LinkError.h"

LinkError::LinkError(const QString &operation, const QString &message)
    : std::runtime_error((operation + QStringLiteral(": ") + message).toStdString()),
      operation_(operation), message_(message) {}

QString LinkError::Text() const { return operation_ + QStringLiteral(": ") + message_; }
