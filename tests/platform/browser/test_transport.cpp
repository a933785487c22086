// The browser control against the stand-in site on 127.0.0.1: bodies byte for byte,
// cookies, certificate and address refusals, time-out, Stop and the one completion per
// navigation.
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Sjis.h"
#include "platform/Wait.h"
#include "platform/browser/BrowserError.h"
#include "platform/browser/WebBrowser.h"
#include "platform/browser/WebTransport.h"
#include "tools/ipat-site/IpatSite.h"

namespace {

// Gives each test a fresh site, folder and control. Cookies are the exception: they outlive a
// control, so SetUp empties them or a test could pass on a cookie left by the one before.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on against a
        // site that did not start.
        ASSERT_TRUE(site_.Start(dir_.filePath(QStringLiteral("ca.pem")), 0, 0, &error)) << error.toStdString();
        TWebTransport::ClearCookies();
        transport_.SetCaFile(site_.CaFile());
        transport_.SetTimeoutMs(10000);
    }

    // Navigates and waits for the one completion.
    const TWebDocument &Load(const QString &url, const QByteArray &post = QByteArray(), const QByteArray &headers = QByteArray()) {
        // The spy must exist before Navigate, or a completion that comes early would go uncounted.
        QSignalSpy spy(&transport_, &TWebTransport::DocumentComplete);
        transport_.Navigate(url, post, headers);
        // EXPECT is used because the ASSERT macros need a function returning void. The 15 s wait
        // outlasts the 10 s transport time-out, so a slow load shows up as an error document and
        // not as a missing signal.
        EXPECT_TRUE(spy.wait(15000)) << url.toStdString();
        // Keeps the event loop running a little longer, so that a wrong second completion would
        // arrive and break the count below.
        WaitMSec(50);
        EXPECT_EQ(spy.count(), 1);
        // The reference leads into the control, so a test reads it before navigating again, or
        // takes a copy.
        return transport_.Document();
    }

    QString Url(const char *path) const { return site_.HttpsBaseUrl() + QLatin1String(path); }

    // Members are destroyed in reverse order: the control goes first, then the site it talks to,
    // then the folder holding the certificate file.
    QTemporaryDir dir_;
    TIpatSite site_;
    TWebTransport transport_;
};

TEST_F(TransportTest, PostAndGetReachTheSiteByteForByte) {
    // Shift-JIS text, separators and percent signs go out unchanged: no URL encoding.
    QByteArray body = "01=1100" + Sjis::Encode(QStringLiteral("馬券")) + "&a=%41+b&x==";
    body.append('\xFC');
    // The length is given because the text holds a NUL. It counts 47 characters of header, then
    // LF, CR and NUL, and the literal's own terminator: 51. The checks below show that none of
    // these end bytes reach the header value.
    const QByteArray headers("Content-Type: application/x-www-form-urlencoded\n\r\0", 51);
    const TWebDocument &doc = Load(Url("echo"), body, headers);
    EXPECT_FALSE(doc.IsError());
    const auto posts = site_.RequestsTo("/echo");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].scheme, "https");
    EXPECT_EQ(posts[0].body, body);
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].Header("Content-Length"), QByteArray::number(body.size()));

    // Empties the log so that the next count covers the second request alone. That one has an
    // empty body, which is what makes Navigate send a GET.
    site_.ClearRequests();
    Load(Url("echo"), QByteArray(), QByteArray("Content-Type: text/html\n\r\0", 26));
    const auto gets = site_.RequestsTo("/echo");
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(gets[0].method, "GET");
    EXPECT_TRUE(gets[0].body.isEmpty());
    EXPECT_EQ(gets[0].Header("Content-Type"), "text/html");
}

TEST_F(TransportTest, HeaderTextSplitsOnAnyMixOfLineEnds) {
    // Twenty bytes: three headers of four, three end bytes after the first, two CR LF pairs after
    // the second and a closing NUL. Without the length the array would stop at the first NUL and B
    // and C would be lost. The doubled CR LF must not yield an empty entry.
    const QByteArray text("A: 1\n\r\0B: 2\r\n\r\nC: 3\0", 20);
    EXPECT_EQ(TWebTransport::SplitHeaders(text), (QList<QByteArray>{"A: 1", "B: 2", "C: 3"}));
    EXPECT_TRUE(TWebTransport::SplitHeaders(QByteArray("\n\r\0", 3)).isEmpty());
}

TEST_F(TransportTest, CookiesAreKeptAcrossPagesAndControls) {
    // The start page sets the cookie, so it has to be loaded before the echo request that is
    // checked for it.
    Load(site_.HttpsBaseUrl());
    Load(Url("echo"), "x=1");
    auto echo = site_.RequestsTo("/echo");
    ASSERT_EQ(echo.size(), 1);
    EXPECT_TRUE(echo[0].Header("Cookie").contains("IPATSID=s1q")) << echo[0].Header("Cookie").toStdString();

    // One jar for the process: a second control sends the same cookie.
    TWebTransport other;
    // Unlike the cookies, the certificate authority belongs to one control and must be set again.
    other.SetCaFile(site_.CaFile());
    QSignalSpy spy(&other, &TWebTransport::DocumentComplete);
    other.Navigate(Url("echo"));
    ASSERT_TRUE(spy.wait(15000));
    echo = site_.RequestsTo("/echo");
    // The log was not cleared, so it holds the first control's request at index 0 and this one at
    // index 1.
    ASSERT_EQ(echo.size(), 2);
    EXPECT_TRUE(echo[1].Header("Cookie").contains("IPATSID=s1q"));
}

TEST_F(TransportTest, UntrustedCertificateIsRefusedBeforeAnythingIsSent) {
    transport_.SetCaFile(QString()); // the system's store does not know the site's authority
    const TWebDocument &doc = Load(Url("echo"), "01=secret&p=1357");
    EXPECT_TRUE(doc.IsError());
    EXPECT_EQ(doc.Error(), TWebError::Tls);
    // The empty log is the real check: an error document alone would not show whether the form
    // fields had already gone out.
    EXPECT_TRUE(site_.Requests().isEmpty());
}

TEST_F(TransportTest, PlainHttpOnlyForAllowedAddressesAndNeverByRedirect) {
    // Not allowed: refused without a connection.
    const TWebDocument &refused = Load(site_.HttpBaseUrl());
    EXPECT_EQ(refused.Error(), TWebError::Refused);
    EXPECT_TRUE(site_.Requests().isEmpty());

    // The top page's address may be opened over http.
    transport_.SetPlainHttpAllowed({site_.HttpBaseUrl()});
    const TWebDocument &top = Load(site_.HttpBaseUrl());
    EXPECT_FALSE(top.IsError());
    EXPECT_TRUE(top.BodyInnerHtml().contains(QStringLiteral("INET-ID 入力")));
    // One entry, though there were two loads: the refused one left nothing in the log.
    ASSERT_EQ(site_.Requests().size(), 1);
    EXPECT_EQ(site_.Requests()[0].scheme, "http");

    // An https page that redirects to http is not followed.
    site_.ClearRequests();
    // The allowance for plain http made above is still in force, so the refusal that follows does
    // not come from an empty list.
    site_.SetPageMode(TIpatPage::Echo, TPageMode::RedirectToHttp);
    const TWebDocument &redirected = Load(Url("echo"), "a=1");
    EXPECT_TRUE(redirected.IsError());
    // Looks at the scheme and not at the count, because the first https request is expected; an
    // http entry would mean the redirect was followed.
    for (const TIpatRequest &r : site_.Requests())
        EXPECT_EQ(r.scheme, "https");

    // Other schemes never.
    EXPECT_EQ(Load(QStringLiteral("file:///etc/passwd")).Error(), TWebError::Refused);
}

TEST_F(TransportTest, ServerFailuresBecomeErrorDocuments) {
    struct Case {
        TPageMode mode;
        TWebError error;
        int status;
    } cases[] = {
        {TPageMode::Http500, TWebError::Http, 500},
        {TPageMode::Drop, TWebError::Transport, 200},
    };
    // The dropped connection reports status 200 together with a Transport error, so a caller has
    // to test Error() and cannot judge a load by HttpStatus().
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        site_.SetPageMode(TIpatPage::Echo, c.mode);
        const TWebDocument &doc = Load(Url("echo"));
        EXPECT_EQ(doc.Error(), c.error);
        EXPECT_EQ(doc.HttpStatus(), c.status);
        EXPECT_FALSE(doc.Title().isEmpty());
    }
}

TEST_F(TransportTest, PostIsNeverRepeatedWhenTheLineDropsAfterTheServerTookIt) {
    // A GET leaves a connection open for reuse; the post that follows is taken by the
    // server, which then closes the connection without answering: one post, an error.
    EXPECT_FALSE(Load(Url("echo")).IsError());
    site_.SetPageMode(TIpatPage::Echo, TPageMode::BookThenDrop);
    // Clearing after the GET leaves only the post in the log, so a silent resend would show as a
    // size of 2.
    site_.ClearRequests();
    const TWebDocument &doc = Load(Url("echo"), "01=1&s=300");
    EXPECT_TRUE(doc.IsError());
    EXPECT_EQ(doc.Error(), TWebError::Transport);
    EXPECT_EQ(site_.RequestsTo("/echo").size(), 1);
}

TEST_F(TransportTest, HangingServerEndsInTheTimeOut) {
    site_.SetPageMode(TIpatPage::Echo, TPageMode::Hang);
    // Far below the 15 s that Load waits, so the completion seen there is the control's own
    // time-out.
    transport_.SetTimeoutMs(600);
    const TWebDocument &doc = Load(Url("echo"));
    EXPECT_EQ(doc.Error(), TWebError::Timeout);
}

TEST_F(TransportTest, StopAndNewerNavigationDropTheCompletion) {
    site_.SetPageMode(TIpatPage::Echo, TPageMode::Delay, 300);
    QSignalSpy spy(&transport_, &TWebTransport::DocumentComplete);
    transport_.Navigate(Url("echo"));
    WaitMSec(50);
    transport_.Stop();
    EXPECT_FALSE(transport_.Busy());
    // The answer is due about 300 ms after the request and Stop came at 50 ms; waiting another 700
    // ms gives a late answer ample time to show up as a completion.
    WaitMSec(700);
    EXPECT_EQ(spy.count(), 0);

    // A newer navigation replaces the one in progress: one completion, the newer page's.
    transport_.Navigate(Url("echo"));
    WaitMSec(50);
    transport_.Navigate(site_.HttpsBaseUrl());
    ASSERT_TRUE(spy.wait(5000));
    // Waits past the 300 ms delay of the replaced echo request, whose answer would otherwise raise
    // the count to 2.
    WaitMSec(700);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(transport_.Document().BodyInnerHtml().contains(QStringLiteral("INET-ID 入力")));

    // A completion already queued is dropped by Stop as well.
    transport_.Navigate(QStringLiteral("ftp://127.0.0.1/"));
    // The refused scheme needs no connection, and its completion is delivered through the event
    // loop, not inside Navigate. Stop therefore still comes in time, and the count stays at the 1
    // reached above.
    transport_.Stop();
    WaitMSec(100);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TransportTest, DestroyedControlCompletesNothing) {
    site_.SetPageMode(TIpatPage::Echo, TPageMode::Delay, 200);
    int completions = 0;
    // Declared before the browser is made and alive until the test ends, so a count of zero cannot
    // come from the receiver having gone.
    QObject receiver;
    auto *browser = new TWebBrowser;
    browser->Transport().SetCaFile(site_.CaFile());
    QObject::connect(browser, &TWebBrowser::DocumentComplete, &receiver, [&] { ++completions; });
    browser->Navigate(Url("echo"));
    WaitMSec(50);
    // Deleted about 50 ms into a 200 ms delay, while the request is still open. The 500 ms wait
    // that follows would let a leftover callback run.
    delete browser;
    WaitMSec(500);
    EXPECT_EQ(completions, 0);
}

TEST_F(TransportTest, ShiftJisPageKeepsItsSourceMarkup) {
    // A site-message page: entities and upper-case tags exactly as the site wrote them.
    site_.SetPageMode(TIpatPage::Echo, TPageMode::AllClosed);
    const TWebDocument &doc = Load(Url("echo"));
    ASSERT_FALSE(doc.IsError());
    EXPECT_EQ(doc.Charset(), QStringLiteral("shift_jis"));
    EXPECT_EQ(doc.Title(), QStringLiteral("JRA　IPAT"));
    // Markup rebuilt from a parsed tree could change the case of the tags or turn the entities
    // into characters, and this search would then fail.
    const QString marker = QStringLiteral("<TABLE><TR><TD>締&nbsp;&nbsp;切</TD></TR></TABLE>");
    EXPECT_TRUE(doc.BodyInnerHtml().contains(marker)) << doc.BodyInnerHtml().toStdString();
    EXPECT_TRUE(doc.BodyInnerHtmlSjis().contains(Sjis::Encode(marker)));
    EXPECT_TRUE(doc.BodyOuterHtml().startsWith(QStringLiteral("<BODY>")));
    EXPECT_TRUE(doc.BodyOuterHtml().endsWith(QStringLiteral("</BODY>")));
    EXPECT_TRUE(doc.DocumentInnerHtml().contains(QStringLiteral("<TITLE>JRA　IPAT</TITLE>")));
    EXPECT_THROW(doc.Form(QStringLiteral("FORM1")), TBrowserError);
}

TEST_F(TransportTest, SitePagesExposeTheirFormsAndMissingOnesThrow) {
    // A copy, because Load returns a const reference and SetValue below needs a document that can
    // be changed.
    TWebDocument doc = Load(site_.HttpsBaseUrl());
    const TWebForm &form = doc.Form(QStringLiteral("FORM1"));
    EXPECT_EQ(form.action, QStringLiteral("pw_080_i.cgi"));
    EXPECT_EQ(form.Value(QStringLiteral("uh")), QStringLiteral("uh0001x7Q"));
    EXPECT_FALSE(form.Value(QStringLiteral("g")).isEmpty());
    EXPECT_THROW(doc.Form(QStringLiteral("FORM3")), TBrowserError);
    EXPECT_THROW(form.Value(QStringLiteral("nm")), TBrowserError);
    // The form is looked up again after the write, which shows that the value went into the
    // document and not into a temporary copy.
    doc.Form(QStringLiteral("FORM1")).SetValue(QStringLiteral("inetid"), QStringLiteral("AB12CD34"));
    EXPECT_EQ(doc.Form(QStringLiteral("FORM1")).Value(QStringLiteral("inetid")), QStringLiteral("AB12CD34"));
}

TEST_F(TransportTest, LateScriptCompletesThePageAfterItsDelayAndKeepsWrittenValues) {
    // The WIN5 total page's script writes its marker 300 ms after the page completed.
    site_.SetPageMode(TIpatPage::Win5Total, TPageMode::MarkerLate, 300);
    const QByteArray headers("Content-Type: application/x-www-form-urlencoded\n\r\0", 51);
    const QByteArray body = "j01=1G00B18000000000000000000000000001&ybcd=7&ts=1&uh=uh0001x7Q";
    const QString marker = QStringLiteral("[完全セレクト]");
    TWebBrowser browser;
    browser.Transport().SetCaFile(site_.CaFile());
    QSignalSpy spy(&browser, &TWebBrowser::DocumentComplete);
    browser.Navigate(Url("pw_320_i.cgi"), body, headers);
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_FALSE(browser.Document().BodyInnerHtml().contains(marker)) << "not before the script ran";
    // Written after the page completed but before the script runs at 300 ms. The value must still
    // be there once the script has changed the body.
    browser.Document().Form(QStringLiteral("s")).SetValue(QStringLiteral("i"), QStringLiteral("12345678"));
    WaitMSec(700);
    EXPECT_TRUE(browser.Document().BodyInnerHtml().contains(marker));
    EXPECT_TRUE(browser.Document().BodyInnerHtmlSjis().contains(Sjis::Encode(marker)));
    EXPECT_EQ(browser.Document().Form(QStringLiteral("s")).Value(QStringLiteral("i")), QStringLiteral("12345678"));
    EXPECT_EQ(browser.Document().Title(), QStringLiteral("IPAT　Ｗｉｎ５合計金額入力"));
    EXPECT_EQ(spy.count(), 1) << "a script completes no further document";

    // Stop (or a newer navigation) drops a script still waiting.
    browser.Navigate(Url("pw_320_i.cgi"), body, headers);
    ASSERT_TRUE(spy.wait(15000));
    // The page has completed by now, so Stop has no load left to end, only the waiting script; the
    // 700 ms after it run well past the script's 300 ms.
    browser.Stop();
    WaitMSec(700);
    EXPECT_FALSE(browser.Document().BodyInnerHtml().contains(marker));
}

} // namespace
