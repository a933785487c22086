#pragma once
// One loaded page as the bridge reads it: the title, the markup between the tags of body
// and html exactly as the page's source has it (decoded, never re-serialised, so literal
// markup such as "&nbsp;" and upper-case tags stay), and the page's forms with their
// fields. Field values are writable; a form or field that is not there throws
// TBrowserError.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

struct TWebField {
    QString tag;   // "input", "select", "textarea", "button"
    QString type;  // the input's type attribute, lower case
    QString name;
    QString id;
    QString value;
    // The text the page shows for the field: the <label for="id"> that names it, else the
    // <label> around it, else the text of the cell before its own in a table row, else the
    // text just before it; plain text, one line.
    QString label;
    // Where the page shows that label, as a range of Source(): the table row of the field,
    // the <label> around it, or the text just before it (-1 when none). A view that shows
    // the field elsewhere with its label leaves this range out.
    qsizetype labelStart = -1;
    qsizetype labelEnd = -1;
};

class TWebForm {
public:
    QString name;
    QString id;
    QString action; // as written in the page
    QString method; // lower case, "get" when absent
    QList<TWebField> fields;

    bool HasField(const QString &nameOrId) const;
    // The field by name, else by id; throws TBrowserError when absent.
    const TWebField &Field(const QString &nameOrId) const;
    TWebField &Field(const QString &nameOrId);
    QString Value(const QString &nameOrId) const { return Field(nameOrId).value; }
    void SetValue(const QString &nameOrId, const QString &value) { Field(nameOrId).value = value; }

private:
    qsizetype IndexOf(const QString &nameOrId) const;
};

// Why a navigation ended in an error document.
enum class TWebError {
    None,
    Http,      // the server answered with an HTTP error status
    Refused,   // an address the control does not open (plain http, another scheme)
    Tls,       // the certificate or the TLS handshake failed
    Timeout,   // the transfer time-out passed
    Transport, // any other connection or transfer failure
};

class TWebDocument {
public:
    TWebDocument() = default;

    // Parses a response body. The charset comes from the Content-Type header, else from
    // a <meta> of the page, else CP932.
    static TWebDocument Parse(const QUrl &url, const QByteArray &body, const QByteArray &contentType);
    // The page shown when a navigation fails (HTTP error, transport error, refused address).
    static TWebDocument ErrorDocument(const QUrl &url, TWebError kind, const QString &message, int httpStatus = 0);

    QUrl Url() const { return url_; }
    bool IsEmpty() const { return source_.isEmpty() && error_ == TWebError::None; }
    bool IsError() const { return error_ != TWebError::None; }
    TWebError Error() const { return error_; }
    QString ErrorText() const { return errorText_; }
    int HttpStatus() const { return httpStatus_; }
    QString Charset() const { return charset_; }

    // document.title, trimmed of ASCII white space only.
    QString Title() const { return title_; }
    QString BodyInnerHtml() const { return bodyInner_; }
    QString BodyOuterHtml() const { return bodyOuter_; }
    QString DocumentInnerHtml() const { return documentInner_; }
    QString Source() const { return source_; }

    // The same texts as CP932 bytes (characters without a CP932 form become "？"): the
    // bridge counts its offsets in Shift-JIS bytes.
    QByteArray TitleSjis() const;
    QByteArray BodyInnerHtmlSjis() const;
    QByteArray BodyOuterHtmlSjis() const;
    QByteArray DocumentInnerHtmlSjis() const;

    const QList<TWebForm> &Forms() const { return forms_; }
    QList<TWebForm> &Forms() { return forms_; }
    bool HasForm(const QString &nameOrId) const;
    // The form by name, else by id; throws TBrowserError when absent.
    const TWebForm &Form(const QString &nameOrId) const;
    TWebForm &Form(const QString &nameOrId);

    // The charset a response names (header first, then the page's <meta>), lower case;
    // empty when neither names one.
    static QByteArray DetectCharset(const QByteArray &body, const QByteArray &contentType);
    // Decodes body in the named charset (CP932 when empty or unknown).
    static QString DecodeText(const QByteArray &body, const QByteArray &charset);
    // Encodes text in the named charset, as a form of the page is submitted in it (CP932
    // when empty or unknown; characters without a form become "？").
    static QByteArray EncodeText(const QString &text, const QByteArray &charset);

private:
    qsizetype FormIndex(const QString &nameOrId) const;
    void ParseMarkup();

    QUrl url_;
    TWebError error_ = TWebError::None;
    QString errorText_;
    int httpStatus_ = 0;
    QString charset_;
    QString source_;
    QString title_;
    QString bodyInner_;
    QString bodyOuter_;
    QString documentInner_;
    QList<TWebForm> forms_;
};
