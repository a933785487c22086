// The control's guard on the user's navigations: only the allowed origins, compared by
// scheme, host and port, and nothing at all while link following is off.
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/browser/WebBrowser.h"
#include "platform/browser/WebDocument.h"

namespace {

TEST(WebBrowser, UserNavigationsReachOnlyTheAllowedOrigins) {
    TWebBrowser b;
    b.SetAllowedOrigins({QUrl(QStringLiteral("https://127.0.0.1:8443/")), QUrl(QStringLiteral("https://deposit.example/base/"))});
    struct Case {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://127.0.0.1:8443/pw_892_i.cgi", true},
        {"https://DEPOSIT.example/other/path", true},
        {"https://deposit.example:443/x", true},
        {"https://127.0.0.1:8444/", false},               // another port is another host
        {"http://127.0.0.1:8443/", false},                // never plain http
        {"https://deposit.example.evil/", false},
        {"https://evil.example/?https://127.0.0.1:8443/", false},
        {"https://user@evil.example/", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(b.IsAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed);
    }
}

TEST(WebBrowser, RefusedOrOffNavigationsOpenNothing) {
    TWebBrowser b;
    QSignalSpy refused(&b, &TWebBrowser::NavigationRefused);
    b.SetAllowedOrigins({QUrl(QStringLiteral("https://127.0.0.1:8443/"))});
    b.FollowLink(QUrl(QStringLiteral("https://evil.example/")));
    EXPECT_FALSE(b.Busy());
    EXPECT_EQ(refused.count(), 0); // link following is off: the click does nothing at all
    b.SetFollowLinks(true);
    b.FollowLink(QUrl(QStringLiteral("https://evil.example/")));
    EXPECT_FALSE(b.Busy());
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toUrl().host(), QStringLiteral("evil.example"));
    EXPECT_FALSE(b.SubmitForm(0)); // no page, no form
}

// Boxes of a page built again (fields shown, then links followed, then a late script)
// leave the control at once: the user and a lookup by name see one box a field, even
// before the event loop deletes the old ones.
TEST(WebBrowser, APageBuiltAgainShowsEachFieldOnce) {
    TWebBrowser b;
    b.Document() = TWebDocument::Parse(QUrl(QStringLiteral("https://127.0.0.1/")),
                                       "<html><body><form name=\"s\"><input type=\"password\" name=\"p\">"
                                       "<input type=\"text\" name=\"m\"></form></body></html>",
                                       "text/html; charset=utf-8");
    b.SetShowFields(true);
    b.SetFollowLinks(true);
    b.SetFollowLinks(true);
    EXPECT_EQ(b.findChildren<QLineEdit *>(QStringLiteral("p")).size(), 1);
    EXPECT_EQ(b.findChildren<QLineEdit *>(QStringLiteral("m")).size(), 1);
}

} // namespace
