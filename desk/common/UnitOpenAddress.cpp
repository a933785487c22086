/*
 * A failed open reaches the caller as false even without a message area; local files are shown as
 * plain paths, other addresses in percent-encoded form.
 */
#include "desk/common/UnitOpenAddress.h"

#include "platform/ui/Dialogs.h"

#include <QPlainTextEdit>

QString NoBrowserMessage(const QUrl &url) {
    const QString address = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return QStringLiteral("ブラウザで開けませんでした：\n") + address;
}

bool OpenAddress(const QUrl &url, QPlainTextEdit *messageArea) {
    if (Dialogs::OpenUrl(url))
        return true;
    if (messageArea)
        messageArea->setPlainText(NoBrowserMessage(url));
    return false;
}
