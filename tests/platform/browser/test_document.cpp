// The document model: charset, title, source text between the tags, forms and fields.
#include <gtest/gtest.h>

#include "platform/Sjis.h"
#include "platform/browser/BrowserError.h"
#include "platform/browser/WebDocument.h"

namespace {

// The text is encoded as Shift_JIS and the default content type names no charset, so a page built
// here without a meta tag is decoded through the cp932 fallback. C++ looks up a name before ::
// among namespaces and types only, so Sjis::Encode is not hidden by this function of the same
// name.
TWebDocument Sjis(const QString &html, const QByteArray &contentType = "text/html") {
    return TWebDocument::Parse(QUrl(QStringLiteral("https://127.0.0.1/")), Sjis::Encode(html), contentType);
}

TEST(WebDocument, CharsetFromHeaderThenMetaThenCp932) {
    const QString text = QStringLiteral("<html><body>投票</body></html>");
    struct Case {
        const char *name;
        QByteArray body;
        QByteArray contentType;
        // The expected label is in lower case but otherwise as the page spells it: Shift_JIS gives
        // shift_jis, while x-sjis stays x-sjis and is not folded into another name.
        QString charset;
    } cases[] = {
        {"header wins over meta", QStringLiteral("<meta charset=\"utf-8\">投票").toUtf8(), "text/html; charset=UTF-8", "utf-8"},
        {"header names Shift_JIS", Sjis::Encode(text), "text/html; charset=Shift_JIS", "shift_jis"},
        {"meta http-equiv", Sjis::Encode(QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">") + text), "text/html", "x-sjis"},
        {"meta charset", QStringLiteral("<meta charset='utf-8'>投票").toUtf8(), "text/html", "utf-8"},
        {"none: cp932", Sjis::Encode(text), "text/html", "cp932"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TWebDocument doc = TWebDocument::Parse(QUrl(), c.body, c.contentType);
        EXPECT_EQ(doc.Charset(), c.charset);
        // The label alone could be right while the bytes were decoded with another charset;
        // finding the two characters shows that the decoding agrees with it.
        EXPECT_TRUE(doc.BodyInnerHtml().contains(QStringLiteral("投票"))) << doc.BodyInnerHtml().toStdString();
    }
}

// The ideographic space U+3000 is part of a title, inside it and at its ends. QString::trimmed()
// counts it as white space, so trimming with that would fail the second case.
TEST(WebDocument, TitleTrimsAsciiSpaceOnly) {
    EXPECT_EQ(Sjis(QStringLiteral("<title>\r\n JRA　IPAT\t</title>")).Title(), QStringLiteral("JRA　IPAT"));
    EXPECT_EQ(Sjis(QStringLiteral("<title>　全角　</title>")).Title(), QStringLiteral("　全角　"));
    EXPECT_EQ(Sjis(QStringLiteral("<p>no title</p>")).Title(), QString());
}

TEST(WebDocument, MarkupIsTheSourceBetweenTheTags) {
    struct Case {
        const char *name;
        QString html;
        // Inner markup leaves out the body's own tags and outer markup includes them. Both keep
        // letter case, unquoted attributes, entities and line ends, which writing the parsed tree
        // out again would not. Without an end tag the range runs to the closing html tag or the
        // end of the source; without a body tag the two are equal.
        QString inner;
        QString outer;
    } cases[] = {
        {"upper case and entities", QStringLiteral("<HTML><HEAD></HEAD><BODY class=x>\r\n<B>締&nbsp;切</B><br>\r\n</BODY></HTML>"),
         QStringLiteral("\r\n<B>締&nbsp;切</B><br>\r\n"), QStringLiteral("<BODY class=x>\r\n<B>締&nbsp;切</B><br>\r\n</BODY>")},
        {"no end tags", QStringLiteral("<html><body><p>a<p>b"), QStringLiteral("<p>a<p>b"), QStringLiteral("<body><p>a<p>b")},
        {"body end tag missing", QStringLiteral("<html><body><p>a</p></html>"), QStringLiteral("<p>a</p>"), QStringLiteral("<body><p>a</p>")},
        {"no body tag", QStringLiteral("<html><head><title>t</title></head><P>x</P></html>"), QStringLiteral("<P>x</P>"), QStringLiteral("<P>x</P>")},
        {"script text kept", QStringLiteral("<body><SCRIPT>\r\nNb[00]=\"a&b\";\r\n</SCRIPT></body>"),
         QStringLiteral("<SCRIPT>\r\nNb[00]=\"a&b\";\r\n</SCRIPT>"), QStringLiteral("<body><SCRIPT>\r\nNb[00]=\"a&b\";\r\n</SCRIPT></body>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TWebDocument doc = Sjis(c.html);
        EXPECT_EQ(doc.BodyInnerHtml(), c.inner);
        EXPECT_EQ(doc.BodyOuterHtml(), c.outer);
    }
    const TWebDocument doc = Sjis(QStringLiteral("<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>b</BODY></HTML>"));
    EXPECT_EQ(doc.DocumentInnerHtml(), QStringLiteral("<HEAD><TITLE>t</TITLE></HEAD><BODY>b</BODY>"));
    EXPECT_EQ(doc.BodyInnerHtmlSjis(), QByteArray("b"));
}

TEST(WebDocument, FormsAndFieldsByNameOrId) {
    TWebDocument doc = Sjis(QStringLiteral(
        "<body><FORM name=\"s\" action=\"pw_070_i.cgi\" method=\"POST\"><TABLE><TR><TD>"
        "<INPUT type=hidden name=uh value=\"u&amp;1\"><INPUT id=amount name=l value=100>"
        "<SELECT name=k><OPTION value=1>a<OPTION value=2 selected>b</SELECT>"
        "<TEXTAREA name=note>メモ</TEXTAREA>"
        "</TD></TR></TABLE></FORM>"
        "<TABLE><FORM id=\"f2\" action=\"x\"><TR><TD><INPUT name=a value=1></TD></TR></FORM></TABLE></body>"));
    const TWebForm &s = doc.Form(QStringLiteral("s"));
    EXPECT_EQ(s.method, QStringLiteral("post"));
    // Field values are decoded, u&amp;1 to u&1, whereas the markup calls keep entities as written.
    EXPECT_EQ(s.Value(QStringLiteral("uh")), QStringLiteral("u&1"));
    EXPECT_EQ(s.Value(QStringLiteral("amount")), QStringLiteral("100"));
    // A select's value is the value attribute of its selected option: 2, not the text b or the
    // first option's 1.
    EXPECT_EQ(s.Value(QStringLiteral("k")), QStringLiteral("2"));
    EXPECT_EQ(s.Value(QStringLiteral("note")), QStringLiteral("メモ"));
    // A form inside a table, which the parser closes at once, keeps its fields.
    EXPECT_EQ(doc.Form(QStringLiteral("f2")).Value(QStringLiteral("a")), QStringLiteral("1"));

    // The field is written by its name l and read back by its id amount. The second Form call sees
    // 12300 instead of 100, so Form must give access to the document's own form, not a copy.
    doc.Form(QStringLiteral("s")).SetValue(QStringLiteral("l"), QStringLiteral("12300"));
    EXPECT_EQ(doc.Form(QStringLiteral("s")).Value(QStringLiteral("amount")), QStringLiteral("12300"));

    // An unknown form or field throws instead of giving an empty value, and SetValue does not add
    // a missing field.
    EXPECT_THROW(doc.Form(QStringLiteral("FORM0")), TBrowserError);
    EXPECT_THROW(doc.Form(QStringLiteral("s")).Value(QStringLiteral("zz")), TBrowserError);
    EXPECT_THROW(doc.Form(QStringLiteral("s")).SetValue(QStringLiteral("zz"), QString()), TBrowserError);
}

// Where the page shows a field's label, as a range of the source: its table row, the
// <label> around it, the text before it; none for a field without a label.
TEST(WebDocument, FieldLabelsAndWhereThePageShowsThem) {
    struct Case {
        const char *name;
        QString body;
        QString label;
        QString shown; // the source text of the range
    };
    // One string serves as both input and expected range, which must run from the row's opening
    // tag to its closing tag and stop before the total's row.
    const QString row = QStringLiteral("<TR><TH>暗証番号</TH><TD><INPUT type=\"password\" name=\"k\" value=\"\"></TD></TR>");
    const Case cases[] = {
        {"table row", QStringLiteral("<TABLE>") + row + QStringLiteral("<TR><TD>合計金額:1,300円</TD></TR></TABLE>"),
         QStringLiteral("暗証番号"), row},
        {"label around it", QStringLiteral("<LABEL>入金額 <INPUT name=k></LABEL>円"), QStringLiteral("入金額"),
         QStringLiteral("<LABEL>入金額 <INPUT name=k></LABEL>")},
        {"text before it", QStringLiteral("<P>金額 <INPUT name=k> 円</P>"), QStringLiteral("金額"), QStringLiteral("金額 ")},
        {"no label", QStringLiteral("<INPUT name=k>"), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Text before the form shifts every offset by characters of several bytes.
        const TWebDocument doc = Sjis(QStringLiteral("<body><P>ご確認下さい。</P><FORM name=s>") + c.body + QStringLiteral("</FORM></body>"));
        const TWebField &f = doc.Form(QStringLiteral("s")).Field(QStringLiteral("k"));
        EXPECT_EQ(f.label, c.label);
        // A negative labelStart means no label, and labelEnd is exclusive. Offsets count
        // characters of the decoded source: the form's content starts at character 33, though at
        // byte 40 of the Shift_JIS input, since seven characters before it take two bytes each.
        EXPECT_EQ(f.labelStart < 0 ? QString() : doc.Source().mid(f.labelStart, f.labelEnd - f.labelStart), c.shown);
    }
}

TEST(WebDocument, ErrorDocumentHasATitleAndEscapesItsMessage) {
    const TWebDocument doc = TWebDocument::ErrorDocument(QUrl(), TWebError::Http, QStringLiteral("<b>500</b>"), 500);
    EXPECT_TRUE(doc.IsError());
    EXPECT_EQ(doc.HttpStatus(), 500);
    EXPECT_EQ(doc.Title(), QStringLiteral("ページを表示できません"));
    // The body is returned as source text, so a message inserted unescaped would show up here as a
    // real tag.
    EXPECT_FALSE(doc.BodyInnerHtml().contains(QStringLiteral("<b>500")));
}

} // namespace
