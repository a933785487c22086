/*
 * Runs a page request without blocking. Navigate checks the address and hands a configured easy
 * handle to the multi handle; libcurl then says through SocketCallback and TimerCallback what to
 * wait for, and OnSocket and OnTimeout pass those events back to it. CheckDone turns the finished
 * transfer into a page or an error document, and Finish queues it for delivery. The serial number
 * ties a queued answer to its navigation, so raising it is enough to drop one already under way.
 */
#include "platform/browser/WebTransport.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace {

constexpr qsizetype kMaxBody = 32 * 1024 * 1024;

// The first call also runs curl_global_init, which has to precede other libcurl use; the
// constructor calls this before curl_multi_init for that reason. The share has no lock callbacks,
// so handles attached to it must stay on one thread.
CURLSH *CookieShare() {
    static CURLSH *share = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH *s = curl_share_init();
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return s;
    }();
    return share;
}

// Dot segments are resolved before comparing, so the paths /a/../b and /b count as the same
// address.
bool SameAddress(const QString &a, const QString &b) {
    return QUrl(a).adjusted(QUrl::NormalizePathSegments) == QUrl(b).adjusted(QUrl::NormalizePathSegments);
}

// CURLE_UNSUPPORTED_PROTOCOL is also what a redirect to a scheme outside the allowed list ends in,
// hence Refused. Codes not listed, such as the write error after an oversized body, become
// Transport.
TWebError ErrorKind(CURLcode rc) {
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        return TWebError::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TWebError::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TWebError::Refused;
    default:
        return TWebError::Transport;
    }
}

} // namespace

// The easy handle holds raw pointers to this object, its error buffer and its header list, so it
// must outlive the handle.
struct TWebTransport::Transfer {
    QUrl url;
    QByteArray body;
    bool tooLarge = false;
    curl_slist *headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Transfer() { curl_slist_free_all(headers); }
};

TWebTransport::TWebTransport(QObject *parent) : QObject(parent) {
    CookieShare();
    multi_ = curl_multi_init();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TWebTransport::OnTimeout);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TWebTransport::SocketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &TWebTransport::TimerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

// The easy handle has to leave the multi handle before that is cleaned up. The notifiers go last
// because the cleanup may still call SocketCallback, which uses sockets_.
TWebTransport::~TWebTransport() {
    ++serial_;
    Abort();
    curl_multi_cleanup(multi_);
    for (auto &[s, w] : sockets_) {
        delete w.read;
        delete w.write;
    }
    sockets_.clear();
}

// Each separator ends a line and blank pieces are dropped: "A: 1\r\n\r\nB: 2" gives "A: 1" and "B:
// 2".
QList<QByteArray> TWebTransport::SplitHeaders(const QByteArray &headers) {
    QList<QByteArray> lines;
    QByteArray cur;
    for (char c : headers) {
        if (c == '\r' || c == '\n' || c == '\0') {
            if (!cur.trimmed().isEmpty())
                lines.append(cur.trimmed());
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    if (!cur.trimmed().isEmpty())
        lines.append(cur.trimmed());
    return lines;
}

// The temporary handle exists to reach the shared jar: the "ALL" command acts at once on the
// cookies of the share it is attached to.
void TWebTransport::ClearCookies() {
    CURL *e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_SHARE, CookieShare());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(e, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(e);
}

void TWebTransport::Navigate(const QString &url, const QByteArray &postData, const QByteArray &headers) {
    Stop();
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    const bool https = scheme == u"https";
    bool allowedHttp = false;
    if (scheme == u"http") {
        for (const QString &a : plainHttpAllowed_)
            if (SameAddress(a, url))
                allowedHttp = true;
    }
    // A refusal is answered through Finish too, so the caller gets it from the event loop after
    // Navigate has returned.
    if (!u.isValid() || u.host().isEmpty() || (!https && !allowedHttp)) {
        Finish(TWebDocument::ErrorDocument(u, TWebError::Refused,
                                           QStringLiteral("このアドレスは開けません: ") + u.toDisplayString()));
        return;
    }

    transfer_ = std::make_unique<Transfer>();
    transfer_->url = u;
    CURL *e = curl_easy_init();
    easy_ = e;
    // libcurl copies string options, so this local buffer and the CA path below may go out of
    // scope. The header list and error buffer are not copied and live in transfer_.
    const QByteArray urlBytes = u.toEncoded();
    curl_easy_setopt(e, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, CookieShare());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowedHttp ? "http,https" : "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.isEmpty()) {
        const QByteArray ca = caFile_.toLocal8Bit();
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.constData());
    }
    // Connecting has a limit of its own in libcurl, so both are set. The transfer limit includes
    // connecting: with 120000 the whole request ends after 120 seconds, not 240.
    if (timeoutMs_ > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
    }
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Hanarei)");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer_->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TWebTransport::WriteCallback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, transfer_.get());
    for (const QByteArray &line : SplitHeaders(headers))
        transfer_->headers = curl_slist_append(transfer_->headers, line.constData());
    // A header name without a value makes libcurl leave that header out, so a large post does not
    // wait for a "100 Continue" answer.
    transfer_->headers = curl_slist_append(transfer_->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, transfer_->headers);
    if (!postData.isEmpty()) {
        // The size must be set before COPYPOSTFIELDS, which copies at once; without it libcurl
        // would measure the data as a C string and cut it at the first NUL.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, postData.constData());
        // A post goes out once: libcurl sends a request again on a new connection when a
        // reused one dies before the answer, so a post never rides on a reused connection
        // (nor leaves one for reuse), and HTTP/1.1 keeps HTTP/2's stream retries away.
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    }
    // Nothing is transferred here: libcurl asks for a short timer, and the work starts when
    // OnTimeout runs.
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        Abort();
        Finish(TWebDocument::ErrorDocument(u, TWebError::Transport, QStringLiteral("通信を開始できません")));
    }
}

// An answer already queued by Finish stays in the event queue, but its serial no longer matches
// and it does nothing.
void TWebTransport::Stop() {
    ++serial_;
    pendingDelivery_ = false;
    Abort();
}

// The handle is detached, then freed, and transfer_ goes after it because the handle points into
// it. serial_ stays unchanged, so CheckDone can call this just before Finish.
void TWebTransport::Abort() {
    if (easy_) {
        CURL *e = easy_;
        easy_ = nullptr;
        curl_multi_remove_handle(multi_, e);
        curl_easy_cleanup(e);
    }
    transfer_.reset();
    if (timer_)
        timer_->stop();
}

size_t TWebTransport::WriteCallback(char *data, size_t size, size_t count, void *userp) {
    auto *t = static_cast<Transfer *>(userp);
    const size_t n = size * count;
    // Returning fewer bytes than offered makes libcurl fail the transfer. With 33,554,000 bytes
    // stored, a chunk of 1,000 would pass the limit of 33,554,432 and is rejected whole; the flag
    // lets CheckDone give the real reason.
    if (t->body.size() + static_cast<qsizetype>(n) > kMaxBody) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, static_cast<qsizetype>(n));
    return n;
}

int TWebTransport::SocketCallback(void *, int socket, int what, void *userp, void *) {
    auto *self = static_cast<TWebTransport *>(userp);
    if (what == CURL_POLL_REMOVE) {
        self->RemoveSocket(socket);
        return 0;
    }
    // Creates an empty entry for a new socket. Notifiers are made when first wanted and then
    // switched on or off: going from INOUT to IN keeps the write notifier but disables it.
    Watch &w = self->sockets_[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(socket, QSocketNotifier::Read, self);
        connect(w.read, &QSocketNotifier::activated, self, [self, socket] { self->OnSocket(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(socket, QSocketNotifier::Write, self);
        connect(w.write, &QSocketNotifier::activated, self, [self, socket] { self->OnSocket(socket, CURL_CSELECT_OUT); });
    }
    if (w.read)
        w.read->setEnabled(wantRead);
    if (w.write)
        w.write->setEnabled(wantWrite);
    return 0;
}

// This can run inside a notifier's own activated signal, by way of OnSocket and libcurl, so the
// notifier is silenced now and deleted later. Erasing the entry gives a reused descriptor number
// new notifiers.
void TWebTransport::RemoveSocket(int socket) {
    auto it = sockets_.find(socket);
    if (it == sockets_.end())
        return;
    for (QSocketNotifier *n : {it->second.read, it->second.write}) {
        if (n) {
            n->setEnabled(false);
            n->disconnect();
            n->deleteLater();
        }
    }
    sockets_.erase(it);
}

// A negative value means no timer is wanted. Zero fires on a later pass of the event loop, so
// libcurl is not re-entered from its own callback. The cap of 86,400,000 ms fits an int.
int TWebTransport::TimerCallback(void *, long timeoutMs, void *userp) {
    auto *self = static_cast<TWebTransport *>(userp);
    if (timeoutMs < 0)
        self->timer_->stop();
    else
        self->timer_->start(static_cast<int>(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void TWebTransport::OnSocket(int socket, int what) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, what, &running);
    CheckDone();
}

void TWebTransport::OnTimeout() {
    int running = 0;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    CheckDone();
}

void TWebTransport::CheckDone() {
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_ || !transfer_)
            continue;
        const CURLcode rc = msg->data.result;
        CURL *e = msg->easy_handle;
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        char *ct = nullptr;
        curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &ct);
        char *effective = nullptr;
        curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
        // The strings and the message belong to libcurl and die with the handle, so what is needed
        // is copied before Abort.
        const QByteArray contentType = ct ? QByteArray(ct) : QByteArray();
        const QUrl finalUrl = effective ? QUrl::fromEncoded(QByteArray(effective)) : transfer_->url;
        TWebDocument doc;
        // The transfer result outranks the HTTP status: a 200 answer that breaks off midway
        // becomes an error document that still carries status 200.
        if (rc != CURLE_OK) {
            QString text = QString::fromUtf8(transfer_->errorBuffer);
            if (text.isEmpty())
                text = QString::fromUtf8(curl_easy_strerror(rc));
            if (transfer_->tooLarge)
                text = QStringLiteral("ページが大きすぎます");
            doc = TWebDocument::ErrorDocument(finalUrl, ErrorKind(rc), text, static_cast<int>(status));
        } else if (status >= 400) {
            doc = TWebDocument::ErrorDocument(finalUrl, TWebError::Http, QStringLiteral("HTTP %1").arg(status),
                                              static_cast<int>(status));
        } else {
            doc = TWebDocument::Parse(finalUrl, transfer_->body, contentType);
        }
        Abort();
        Finish(doc);
        return;
    }
}

// Until the queued call runs, document_ keeps the previous page and Busy() stays true through
// pendingDelivery_.
void TWebTransport::Finish(const TWebDocument &doc) {
    const quint64 serial = serial_;
    pendingDelivery_ = true;
    auto shared = std::make_shared<TWebDocument>(doc);
    QMetaObject::invokeMethod(
        this,
        [this, serial, shared] {
            // If Finish captured 5 and Stop has since raised serial_ to 6, the answer is dropped
            // and pendingDelivery_ is left alone, as it may now belong to a newer navigation.
            if (serial != serial_)
                return;
            // Cleared before the signal, so a slot sees Busy() as false and can start the next
            // Navigate itself.
            pendingDelivery_ = false;
            document_ = *shared;
            emit DocumentComplete(document_.Url().toString());
        },
        Qt::QueuedConnection);
}
