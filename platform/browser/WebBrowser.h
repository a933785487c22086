#pragma once
// The browser control of the bridge's windows: a read-only view of the current page (no
// scripts, no remote images) over one TWebTransport. Links the user clicks are followed
// through the same transport when link following is on. Destroying the widget drops the
// navigation in progress: no DocumentComplete comes after it.
#include <QWidget>

#include "platform/browser/WebDocument.h"

class QTextBrowser;
class TWebTransport;

class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    TWebTransport &Transport() { return *transport_; }

    void Navigate(const QString &url, const QByteArray &postData = QByteArray(), const QByteArray &headers = QByteArray());
    void Stop();
    bool Busy() const;
    const TWebDocument &Document() const;
    TWebDocument &Document();
    QString LocationUrl() const;

    // Clicked links open in this control (browse mode); off by default.
    void SetFollowLinks(bool on) { followLinks_ = on; }

signals:
    void DocumentComplete(const QString &url);

private:
    void Show(const QString &url);

    TWebTransport *transport_;
    QTextBrowser *view_;
    bool followLinks_ = false;
};
