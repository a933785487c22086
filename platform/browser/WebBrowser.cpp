#include "platform/browser/WebBrowser.h"

#include "platform/browser/WebTransport.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QRegularExpression &LateScript() {
    static const QRegularExpression re(
        QStringLiteral("<script type=\"text/x-late-html\" data-delay-ms=\"(\\d{1,6})\" data-html=\"([A-Za-z0-9+/=]*)\">\\s*</script>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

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
    ++serial_;
    transport_->Navigate(url, postData, headers);
}

void TWebBrowser::Stop() {
    ++serial_;
    transport_->Stop();
}
bool TWebBrowser::Busy() const { return transport_->Busy(); }
const TWebDocument &TWebBrowser::Document() const { return transport_->Document(); }
TWebDocument &TWebBrowser::Document() { return transport_->Document(); }
QString TWebBrowser::LocationUrl() const { return transport_->LocationUrl(); }

void TWebBrowser::Show(const QString &url) {
    const int serial = ++serial_;
    view_->setHtml(transport_->Document().Source());
    const auto m = LateScript().match(transport_->Document().Source());
    if (m.hasMatch())
        QTimer::singleShot(m.captured(1).toInt(), this, [this, serial] { RunLateScript(serial); });
    emit DocumentComplete(url);
}

void TWebBrowser::RunLateScript(int serial) {
    if (serial != serial_)
        return;
    const TWebDocument &old = transport_->Document();
    QString source = old.Source();
    const auto m = LateScript().match(source);
    if (!m.hasMatch())
        return;
    source.replace(m.capturedStart(), m.capturedLength(), QString::fromUtf8(QByteArray::fromBase64(m.captured(2).toLatin1())));
    TWebDocument doc = TWebDocument::Parse(old.Url(), source.toUtf8(), "text/html; charset=utf-8");
    for (const TWebForm &form : old.Forms()) {
        const QString key = form.name.isEmpty() ? form.id : form.name;
        if (key.isEmpty() || !doc.HasForm(key))
            continue;
        TWebForm &to = doc.Form(key);
        for (const TWebField &field : form.fields) {
            const QString name = field.name.isEmpty() ? field.id : field.name;
            if (!name.isEmpty() && to.HasField(name))
                to.SetValue(name, field.value);
        }
    }
    transport_->Document() = doc;
    view_->setHtml(doc.Source());
    const auto next = LateScript().match(doc.Source());
    if (next.hasMatch())
        QTimer::singleShot(next.captured(1).toInt(), this, [this, serial] { RunLateScript(serial); });
}
