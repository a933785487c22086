/*
 * Shows the transport's current document in a text view and builds Qt widgets for its forms below
 * it. A finished load comes in through Show, which renders the source, starts the timer of a late
 * script and rebuilds the boxes before it passes the signal on. The document held by the transport
 * is the shared state: typed text is written into it, and SubmitForm reads it from there. Link
 * clicks and form sends both go through UserNavigate, which checks the address, while the
 * program's own Navigate does not. The serial number ties a running timer to the page that started
 * it.
 */
#include "platform/browser/WebBrowser.h"

#include "platform/browser/WebTransport.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QByteArray kFormHeader("Content-Type: application/x-www-form-urlencoded");

// Capture 1 is the delay, at most 999999 ms and so within an int; capture 2 is the Base64 markup.
// The attributes have to stand in exactly this order with double quotes, or the element is not
// found.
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

// A read-only box over one field of the current document, masked unless the page shows
// the field as plain text: it shows the value the document holds when it is drawn, so
// values written after the page was shown appear. It looks like the page it belongs to,
// not like a box to type into.
class TFieldBox : public QLineEdit {
public:
    // Form and field are kept as positions, not pointers, since the document can be replaced while
    // the box still exists; FieldText answers a position that is gone with an empty string.
    TFieldBox(TWebBrowser *browser, int form, int field, bool masked, QWidget *parent)
        : QLineEdit(parent), browser_(browser), form_(form), field_(field) {
        setReadOnly(true);
        setFocusPolicy(Qt::NoFocus);
        setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        setContextMenuPolicy(Qt::NoContextMenu);
        QPalette p = palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *e) override {
        // setText asks for another repaint, so it is called on a difference only; otherwise each
        // paint would cause the next.
        const QString value = browser_->FieldText(form_, field_);
        if (value != text())
            setText(value);
        QLineEdit::paintEvent(e);
    }

private:
    TWebBrowser *browser_;
    int form_;
    int field_;
};

QString FieldCaption(const TWebField &f) {
    if (!f.label.isEmpty())
        return f.label;
    return f.name.isEmpty() ? f.id : f.name;
}

QLabel *PlainLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // QLabel by default guesses whether a text is rich text; page text with tags in it has to
    // appear as written.
    l->setTextFormat(Qt::PlainText);
    return l;
}

bool IsSubmitControl(const TWebField &f) {
    // A button without a type submits, as in HTML; FieldOf leaves the type empty in that case.
    if (f.tag == u"button")
        return f.type.isEmpty() || f.type == u"submit";
    return f.tag == u"input" && (f.type == u"submit" || f.type == u"image");
}

// Fields the user fills in; hidden ones, buttons and the rest keep the page's values.
bool IsTextField(const TWebField &f) {
    if (f.tag == u"textarea" || f.tag == u"select")
        return true;
    if (f.tag != u"input")
        return false;
    static const QStringList kinds{QStringLiteral("text"), QStringLiteral("password"), QStringLiteral("number"),
                                   QStringLiteral("tel"), QStringLiteral("email"), QStringLiteral("search")};
    return kinds.contains(f.type);
}

QByteArray FormEncode(const QString &text, const QByteArray &charset) {
    // The text becomes bytes of the page's charset before the escapes are made, so the same letter
    // differs by page: on a UTF-8 page あ is sent as %E3%81%82.
    QByteArray e = TWebDocument::EncodeText(text, charset).toPercentEncoding(QByteArray(), QByteArray(" "));
    e.replace(' ', '+');
    return e;
}

bool SameOrigin(const QUrl &a, const QUrl &b) {
    // A port left out counts as the scheme's default, so an https address without a port matches
    // the same host with port 443, but not with 8443.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

} // namespace

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent), transport_(new TWebTransport(this)), view_(new TPageView(this)), forms_(new QWidget(this)),
      formsLayout_(new QVBoxLayout(forms_)) {
    view_->setObjectName(QStringLiteral("webView"));
    view_->setReadOnly(true);
    // With this off the view only emits anchorClicked, so a click cannot load anything before
    // FollowLink has decided.
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    forms_->setObjectName(QStringLiteral("webForms"));
    formsLayout_->setContentsMargins(0, 0, 0, 0);
    forms_->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 1);
    layout->addWidget(forms_);
    connect(transport_, &TWebTransport::DocumentComplete, this, &TWebBrowser::Show);
    connect(view_, &QTextBrowser::anchorClicked, this, &TWebBrowser::FollowLink);
}

// The transport is a child object and is deleted only later, in the base class destructor, so it
// can still be stopped here.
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

void TWebBrowser::SetFollowLinks(bool on) {
    followLinks_ = on;
    BuildForms();
}

void TWebBrowser::SetShowFields(bool on) {
    showFields_ = on;
    BuildForms();
}

bool TWebBrowser::ShowFieldAs(const QString &form, const QString &field, const QString &text) {
    const TWebDocument &doc = Document();
    if (!doc.HasForm(form) || !doc.Form(form).HasField(field))
        return false;
    const TWebForm &f = doc.Form(form);
    const TWebField &fd = f.Field(field);
    // Kept by the names the box finds it by, so a page that a late script completes keeps it.
    shownAs_.insert({f.name.isEmpty() ? f.id : f.name, fd.name.isEmpty() ? fd.id : fd.name}, text);
    // The repaint makes each box ask FieldText again, which now finds the text stored above.
    forms_->update();
    return true;
}

QString TWebBrowser::FieldText(int form, int field) const {
    const QList<TWebForm> &forms = Document().Forms();
    if (form < 0 || form >= forms.size() || field < 0 || field >= forms.at(form).fields.size())
        return QString();
    const TWebForm &f = forms.at(form);
    const TWebField &fd = f.fields.at(field);
    // The key has to be built just as in ShowFieldAs, name first and id as the fallback, or the
    // stored text is missed.
    const auto shown = shownAs_.constFind({f.name.isEmpty() ? f.id : f.name, fd.name.isEmpty() ? fd.id : fd.name});
    return shown != shownAs_.constEnd() ? *shown : fd.value;
}

bool TWebBrowser::IsAllowed(const QUrl &url) const {
    // Anything but https with a host is refused before the list is read, so an http entry in the
    // list never lets an address through.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return false;
    for (const QUrl &a : allowed_)
        if (SameOrigin(a, url))
            return true;
    return false;
}

bool TWebBrowser::UserNavigate(const QUrl &url, const QByteArray &postData, const QByteArray &headers) {
    if (!followLinks_)
        return false;
    if (!IsAllowed(url)) {
        emit NavigationRefused(url);
        return false;
    }
    Navigate(url.toString(QUrl::FullyEncoded), postData, headers);
    return true;
}

void TWebBrowser::FollowLink(const QUrl &link) {
    if (!followLinks_)
        return;
    const QUrl target = Document().Url().resolved(link);
    // A link to a place in the page already shown only scrolls: no request goes out, and values
    // typed into the fields stay.
    if (target.fragment().size() && target.adjusted(QUrl::RemoveFragment) == Document().Url().adjusted(QUrl::RemoveFragment)) {
        view_->scrollToAnchor(target.fragment());
        return;
    }
    UserNavigate(target, QByteArray(), QByteArray());
}

bool TWebBrowser::SubmitForm(int formIndex, const QString &submitter) {
    const TWebDocument &doc = Document();
    if (!followLinks_ || formIndex < 0 || formIndex >= doc.Forms().size())
        return false;
    const TWebForm &form = doc.Forms().at(formIndex);
    const QByteArray charset = doc.Charset().toLatin1();
    QList<QByteArray> pairs;
    for (const TWebField &f : form.fields) {
        if (f.name.isEmpty())
            continue;
        // Of the submit controls just those with the submitter's name send their pair: with
        // buttons "ok" and "back" and the submitter "ok", the pair of "back" is left out.
        if (IsSubmitControl(f)) {
            if (!submitter.isEmpty() && f.name == submitter)
                pairs.append(FormEncode(f.name, charset) + '=' + FormEncode(f.value, charset));
            continue;
        }
        // Check boxes and radio buttons carry no checked state here, and the rest
        // (reset, file, plain buttons) is never sent by a browser either.
        if (f.tag == u"button" || f.type == u"checkbox" || f.type == u"radio" || f.type == u"reset"
            || f.type == u"file" || f.type == u"button")
            continue;
        pairs.append(FormEncode(f.name, charset) + '=' + FormEncode(f.value, charset));
    }
    const QByteArray body = pairs.join('&');
    // A form without an action goes to the page's own address; a relative one is resolved against
    // it, so "send" on /a/b.html becomes /a/send.
    QUrl target = form.action.trimmed().isEmpty() ? doc.Url() : doc.Url().resolved(QUrl(form.action.trimmed()));
    target.setFragment(QString());
    // The transport posts only a non-empty body: a form without fields sends one empty pair.
    if (form.method == u"post")
        return UserNavigate(target, body.isEmpty() ? QByteArray("=") : body, kFormHeader);
    // The fields replace a query the action already had: /s?a=1 with the field q=2 becomes /s?q=2.
    // StrictMode takes the escapes made above as they are instead of encoding them again.
    target.setQuery(QString::fromLatin1(body), QUrl::StrictMode);
    return UserNavigate(target, QByteArray(), QByteArray());
}

QString TWebBrowser::ViewSource() const {
    const TWebDocument &doc = Document();
    QString source = doc.Source();
    if (followLinks_ || !showFields_)
        return source;
    // The fields shown below the page take their labels along: the page's own label of a
    // field (its row, its <label>, the text before it) is left out of the view, so no label
    // stands there without its field.
    QList<QPair<qsizetype, qsizetype>> ranges;
    // Fields without a label range carry -1 and drop out here, as does a range that does not fit
    // the source.
    for (const TWebForm &form : doc.Forms())
        for (const TWebField &f : form.fields)
            if (IsTextField(f) && f.labelStart >= 0 && f.labelEnd > f.labelStart && f.labelEnd <= source.size())
                ranges.append({f.labelStart, f.labelEnd});
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<qsizetype, qsizetype>> merged; // two fields of one row share it
    // With the ranges sorted by start, one that begins inside or right at the end of the last is
    // joined to it: 10-40 and 30-60 become 10-60. Without this the shared part would be removed
    // twice.
    for (const auto &r : ranges) {
        if (!merged.isEmpty() && r.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, r.second);
        else
            merged.append(r);
    }
    // Removal goes from the back, since each cut shifts the text behind it and the earlier ranges
    // have to stay valid.
    for (qsizetype i = merged.size(); i-- > 0;)
        source.remove(merged.at(i).first, merged.at(i).second - merged.at(i).first);
    return source;
}

void TWebBrowser::Show(const QString &url) {
    const int serial = ++serial_;
    shownAs_.clear();
    view_->setHtml(ViewSource());
    const auto m = LateScript().match(transport_->Document().Source());
    // With this as the context object the timer does not fire once the widget is gone.
    if (m.hasMatch())
        QTimer::singleShot(m.captured(1).toInt(), this, [this, serial] { RunLateScript(serial); });
    BuildForms();
    // Sent last, so that a receiver finds the view and the boxes of the new page, and no later
    // step here works on a page it has replaced.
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
    // Only the first element is replaced per run. The next one, also one that came in with the
    // inserted markup, is found again below and waits its own delay.
    source.replace(m.capturedStart(), m.capturedLength(), QString::fromUtf8(QByteArray::fromBase64(m.captured(2).toLatin1())));
    // The source is already decoded text, so it is parsed as UTF-8; the charset given here
    // outranks a meta tag in the markup that names the page's former one.
    TWebDocument doc = TWebDocument::Parse(old.Url(), source.toUtf8(), "text/html; charset=utf-8");
    // Values the user or the program wrote exist only in the old document's fields, not in its
    // source, so they are carried over by name or id. Forms and fields that have neither, or that
    // the new page lacks, are passed over.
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
    // old refers to this same object, so from here on it no longer holds the former page.
    transport_->Document() = doc;
    view_->setHtml(ViewSource());
    BuildForms();
    const auto next = LateScript().match(doc.Source());
    if (next.hasMatch())
        QTimer::singleShot(next.captured(1).toInt(), this, [this, serial] { RunLateScript(serial); });
}

void TWebBrowser::BuildForms() {
    while (QLayoutItem *item = formsLayout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the window at once (a click of one of its buttons may still be on the
            // stack, so it is deleted later): until then neither drawn nor found by name
            // beside the new page's boxes.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const TWebDocument &doc = Document();
    bool any = false;
    if (followLinks_) {
        for (int i = 0; i < doc.Forms().size(); ++i) {
            const TWebForm &form = doc.Forms().at(i);
            bool visible = false;
            for (const TWebField &f : form.fields)
                visible = visible || IsTextField(f) || IsSubmitControl(f);
            if (!visible)
                continue;
            // The form's name is the site's internal one: the box has no title.
            auto *box = new QGroupBox(forms_);
            box->setObjectName(QStringLiteral("form_%1").arg(i));
            auto *rows = new QFormLayout(box);
            auto *buttons = new QHBoxLayout;
            bool hasSubmit = false;
            for (int j = 0; j < form.fields.size(); ++j) {
                const TWebField &f = form.fields.at(j);
                if (IsTextField(f)) {
                    auto *edit = new QLineEdit(f.value, box);
                    edit->setObjectName(f.name.isEmpty() ? f.id : f.name);
                    if (f.type == u"password")
                        edit->setEchoMode(QLineEdit::Password);
                    // textEdited fires for typing only, not for setText. The text goes straight
                    // into the document, where SubmitForm and a late script read it.
                    connect(edit, &QLineEdit::textEdited, this, [this, i, j](const QString &text) {
                        // By position: two forms of a page may share a name.
                        QList<TWebForm> &forms = Document().Forms();
                        if (i < forms.size() && j < forms.at(i).fields.size())
                            forms[i].fields[j].value = text;
                    });
                    // Enter sends the form without naming a button, so no submit control's pair is
                    // in the body.
                    connect(edit, &QLineEdit::returnPressed, this, [this, i] { SubmitForm(i); });
                    rows->addRow(PlainLabel(FieldCaption(f), box), edit);
                } else if (IsSubmitControl(f)) {
                    auto *b = new QPushButton(f.value.isEmpty() ? QStringLiteral("送信") : f.value, box);
                    b->setObjectName(QStringLiteral("submit_%1_%2").arg(i).arg(j));
                    b->setAutoDefault(false);
                    // A copy, because f refers into a document that may be replaced before the
                    // click.
                    const QString name = f.name;
                    connect(b, &QPushButton::clicked, this, [this, i, name] { SubmitForm(i, name); });
                    buttons->addWidget(b);
                    hasSubmit = true;
                }
            }
            if (!hasSubmit) {
                auto *b = new QPushButton(QStringLiteral("送信"), box);
                b->setObjectName(QStringLiteral("submit_%1").arg(i));
                b->setAutoDefault(false);
                connect(b, &QPushButton::clicked, this, [this, i] { SubmitForm(i); });
                buttons->addWidget(b);
            }
            rows->addRow(buttons);
            formsLayout_->addWidget(box);
            any = true;
        }
    } else if (showFields_) {
        for (int i = 0; i < doc.Forms().size(); ++i) {
            const TWebForm &form = doc.Forms().at(i);
            QFormLayout *rows = nullptr;
            for (int j = 0; j < form.fields.size(); ++j) {
                const TWebField &f = form.fields.at(j);
                if (!IsTextField(f))
                    continue;
                // The box is made at the first field to show, so a form without one leaves no
                // empty frame.
                if (!rows) {
                    auto *box = new QGroupBox(forms_);
                    box->setObjectName(QStringLiteral("form_%1").arg(i));
                    rows = new QFormLayout(box);
                    formsLayout_->addWidget(box);
                }
                auto *edit = new TFieldBox(this, i, j, f.type != u"text", rows->parentWidget());
                edit->setObjectName(f.name.isEmpty() ? f.id : f.name);
                rows->addRow(PlainLabel(FieldCaption(f), rows->parentWidget()), edit);
                any = true;
            }
        }
    }
    forms_->setVisible(any);
}
