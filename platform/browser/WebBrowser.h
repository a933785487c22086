#pragma once
// The browser control of the bridge's windows: a read-only view of the current page (no
// scripts, no remote images) over one TWebTransport. Navigation by the user is off by
// default; when it is on (browse mode), clicked links are followed with GET and the
// page's forms are offered as fields the user can fill in and submit, all through the
// same transport. The user's navigations reach only the allowed origins (scheme, host
// and port); any other address opens nothing and is reported by NavigationRefused.
// Destroying the widget drops the navigation in progress: no DocumentComplete comes
// after it.
//
// Pages that a script completes after loading are played by one stand-in element, the
// only "script" the control runs: <script type="text/x-late-html" data-delay-ms="N"
// data-html="BASE64"></script> is replaced by the UTF-8 markup BASE64 holds, N ms after
// the document completed (no further DocumentComplete; values written into fields stay).
// A newer navigation, Stop() or the widget's end drops it.
#include <QHash>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWidget>

#include "platform/browser/WebDocument.h"

class QTextBrowser;
class QVBoxLayout;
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

    // Links and forms of the page open in this control (browse mode); off by default.
    void SetFollowLinks(bool on);
    // Without links followed: the page's fields are shown below it read-only (masked unless
    // the page shows them as plain text), each with the page's own label, which the view
    // of the page then leaves out, following the values the program writes into the
    // document (the confirmation window's account fields and total); off by default.
    void SetShowFields(bool on);
    // Until the next page: the box of field of form shows text in place of the field's
    // value, which stays as it is (a value the program sends by other means and keeps out
    // of the page). False when the page has no such field.
    bool ShowFieldAs(const QString &form, const QString &field, const QString &text);
    // What the box of field j of form i shows: the text of ShowFieldAs, else its value.
    QString FieldText(int form, int field) const;
    // The origins the user's navigations may reach (each address's scheme, host and
    // port count); with none, every navigation of the user is refused.
    void SetAllowedOrigins(const QList<QUrl> &urls) { allowed_ = urls; }
    bool IsAllowed(const QUrl &url) const;

    // What a click on a link does (the view's anchors call it).
    void FollowLink(const QUrl &link);
    // Submits form formIndex of the current document (document order) with its fields'
    // current values, as the named submit control would (empty: the form's own send).
    // False when the form is not there or its address is refused.
    bool SubmitForm(int formIndex, const QString &submitter = QString());

signals:
    void DocumentComplete(const QString &url);
    void NavigationRefused(const QUrl &url);

private:
    void Show(const QString &url);
    // The page's source as the view shows it (see SetShowFields).
    QString ViewSource() const;
    void BuildForms();
    bool UserNavigate(const QUrl &url, const QByteArray &postData, const QByteArray &headers);
    void RunLateScript(int serial);

    int serial_ = 0; // the current document; late scripts of older ones are dropped
    TWebTransport *transport_;
    QTextBrowser *view_;
    QWidget *forms_;
    QVBoxLayout *formsLayout_;
    bool followLinks_ = false;
    bool showFields_ = false;
    QHash<QPair<QString, QString>, QString> shownAs_; // by form and field, of the current page
    QList<QUrl> allowed_;
};
