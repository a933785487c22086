#pragma once
// The browser control's transport: libcurl's multi interface driven from the Qt event
// loop (socket notifiers and one timer, no thread). One cookie jar for the process, TLS
// peer and host verification always on, https only (plain http only for the addresses
// allowed one by one, and never as the target of a redirect), a transfer time-out.
//
// Every Navigate is answered by exactly one DocumentComplete, queued through the event
// loop: the page, or an error document on an HTTP error, a transport error or a refused
// address. Stop(), a newer Navigate or the object's destruction drop the answer of the
// navigation in progress. Nothing of a request (body, headers, trace) is ever logged.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <memory>

#include "platform/browser/WebDocument.h"

class QSocketNotifier;
class QTimer;

class TWebTransport : public QObject {
    Q_OBJECT
public:
    explicit TWebTransport(QObject *parent = nullptr);
    ~TWebTransport() override;
    TWebTransport(const TWebTransport &) = delete;
    TWebTransport &operator=(const TWebTransport &) = delete;

    // The limit of one transfer, connection included (0: none).
    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
    int TimeoutMs() const { return timeoutMs_; }
    // A PEM file of trusted certificates; empty: the system's store.
    void SetCaFile(const QString &path) { caFile_ = path; }
    // Plain-http addresses that may be opened directly (the site's top page). Any other
    // http address, and every redirect to http, is refused.
    void SetPlainHttpAllowed(const QStringList &urls) { plainHttpAllowed_ = urls; }

    // Starts a request and returns at once. postData empty: GET; otherwise POST with
    // these bytes unchanged, sent at most once: on a new connection of its own, never
    // repeated by the transport (a failure after it may have left is reported as such). headers: "Name: value" lines split on any mix of CR, LF
    // and NUL.
    void Navigate(const QString &url, const QByteArray &postData = QByteArray(), const QByteArray &headers = QByteArray());
    // Ends the navigation in progress; its DocumentComplete never comes.
    void Stop();
    bool Busy() const { return easy_ != nullptr || pendingDelivery_; }

    // The current document (the last completed one) and its address.
    const TWebDocument &Document() const { return document_; }
    TWebDocument &Document() { return document_; }
    QString LocationUrl() const { return document_.Url().toString(); }

    // Splits a header text on CR, LF and NUL into its non-empty lines.
    static QList<QByteArray> SplitHeaders(const QByteArray &headers);
    // Empties the process's cookie jar.
    static void ClearCookies();

signals:
    void DocumentComplete(const QString &url);

private:
    struct Transfer;

    static int SocketCallback(void *easy, int socket, int what, void *userp, void *socketp);
    static int TimerCallback(void *multi, long timeoutMs, void *userp);
    static size_t WriteCallback(char *data, size_t size, size_t count, void *userp);

    void OnSocket(int socket, int what);
    void OnTimeout();
    void CheckDone();
    void Finish(const TWebDocument &doc);
    void Abort();
    void RemoveSocket(int socket);

    void *multi_ = nullptr;
    void *easy_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
    QTimer *timer_ = nullptr;
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    std::map<int, Watch> sockets_;
    quint64 serial_ = 0;
    bool pendingDelivery_ = false;
    int timeoutMs_ = 120000;
    QString caFile_;
    QStringList plainHttpAllowed_;
    TWebDocument document_;
};
