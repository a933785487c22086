#include "platform/browser/WebBrowser.h"

#include "platform/browser/WebTransport.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// A text view that never fetches anything: remote and local resources alike stay empty.
class TPageView : public QTextBrowser {
public:
    explicit TPageView(QWidget *parent) : QTextBrowser(parent) {}
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent), transport_(new TWebTransport(this)), view_(new TPageView(this)) {
    view_->setObjectName(QStringLiteral("webView"));
    view_->setReadOnly(true);
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(transport_, &TWebTransport::DocumentComplete, this, &TWebBrowser::Show);
    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        if (!followLinks_)
            return;
        const QUrl target = transport_->Document().Url().resolved(link);
        Navigate(target.toString());
    });
}

TWebBrowser::~TWebBrowser() { transport_->Stop(); }

void TWebBrowser::Navigate(const QString &url, const QByteArray &postData, const QByteArray &headers) {
    transport_->Navigate(url, postData, headers);
}

void TWebBrowser::Stop() { transport_->Stop(); }
bool TWebBrowser::Busy() const { return transport_->Busy(); }
const TWebDocument &TWebBrowser::Document() const { return transport_->Document(); }
TWebDocument &TWebBrowser::Document() { return transport_->Document(); }
QString TWebBrowser::LocationUrl() const { return transport_->LocationUrl(); }

void TWebBrowser::Show(const QString &url) {
    view_->setHtml(transport_->Document().Source());
    emit DocumentComplete(url);
}
