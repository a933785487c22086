#pragma once
// Opening an address of the program (a web page, or a file of the application folder) in the
// system's browser. Where no browser can open it, the message area says so and shows the
// address, so that the user can copy it into a browser.
#include <QString>
#include <QUrl>

class QPlainTextEdit;

// The message area's text when no browser could open url.
QString NoBrowserMessage(const QUrl &url);

// Hands url to the system's opener; when that fails, writes NoBrowserMessage into
// messageArea (when there is one). True when a browser took the address.
bool OpenAddress(const QUrl &url, QPlainTextEdit *messageArea);
