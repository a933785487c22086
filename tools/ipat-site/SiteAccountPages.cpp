/*
 * Builds the HTML bodies for the inquiry, balance and deposit pages from values the caller passes
 * in. The functions hold no state and do not check a PIN or an amount: the caller decides between
 * the acknowledgement and the refusal and picks the builder. Session fields arrive as finished
 * INPUT tags and are placed unchanged inside the forms, so they travel with the next post.
 */
#include "tools/ipat-site/SiteAccountPages.h"

#include "tools/ipat-site/IpatSite.h"

#include <QLocale>

namespace {
QString Money(qint64 v) { return QLocale::c().toString(v); }
} // namespace

namespace SiteAccountPages {

QString InquiryMenuBody(const QString &sessionFields) {
    return QStringLiteral("<DIV class=\"ttl\">IPAT　照会メニュー</DIV>\r\n"
                          "<FORM name=\"FORM6\" method=\"POST\" action=\"pw_891_i.cgi\">\r\n")
           + sessionFields
           + QStringLiteral("<INPUT type=\"submit\" value=\"残高照会\">\r\n</FORM>\r\n"
                            "<P><A href=\"pw_892_i.cgi\">ご利用ガイド</A></P>\r\n");
}

QString GuideBody() {
    return QStringLiteral("<DIV class=\"ttl\">IPAT　ご利用ガイド</DIV>\r\n<P>照会メニューの使い方です。</P>\r\n");
}

QString BalanceBody(const TIpatBalance &b, TBalanceLayout layout) {
    // Label and value go on separate lines, so a reader finds the label and takes the figure from
    // the line after it, between the tag's ">" and the unit.
    auto row = [](const QString &label, const QString &value) {
        return QStringLiteral("<TR><TH>%1</TH>\r\n<TD ALIGN=\"right\">%2</TD></TR>\r\n").arg(label, value);
    };
    QString s = QStringLiteral("<DIV class=\"ttl\">IPAT　残高照会結果</DIV>\r\n<TABLE>\r\n");
    // The opening TD is left out here, so the value line starts with the figure itself, as in
    // "100000円</TD></TR>".
    if (layout == TBalanceLayout::LimitWithoutTag)
        s += QStringLiteral("<TR><TH>購入限度額</TH>\r\n%1円</TD></TR>\r\n").arg(Money(b.purchaseLimit));
    else if (layout != TBalanceLayout::LabelOnLastLine)
        s += row(QStringLiteral("購入限度額"), Money(b.purchaseLimit) + QStringLiteral("円"));
    s += row(QStringLiteral("１日分購入金"), Money(b.dayPurchase) + QStringLiteral("円"));
    if (layout != TBalanceLayout::NoDayPayout)
        s += row(QStringLiteral("１日分払戻金"), Money(b.dayPayout) + QStringLiteral("円"));
    s += row(QStringLiteral("購入可能件数"), Money(b.purchasableCount) + QStringLiteral("件"));
    s += row(QStringLiteral("購入可能ベット数"), Money(b.purchasableBets) + QStringLiteral("ベット"));
    s += QStringLiteral("</TABLE>\r\n");
    // The limit's row was skipped above, so the label occurs just once, as the last text of the
    // body with no line break or value after it.
    if (layout == TBalanceLayout::LabelOnLastLine)
        s += QStringLiteral("<P>購入限度額</P>");
    return s;
}

// Nothing is inserted between actionBase and the path, so the base must end with "/". With paths
// "a" and "b" the form posts to base + "a/menu" and one link leads to base + "b/guide".
QString DepositForm(const QString &actionBase, const QStringList &paths, const QString &hiddenFields) {
    QString s = QStringLiteral("<FORM name=\"form_soku\" method=\"POST\" action=\"%1%2/menu\">\r\n")
                    .arg(actionBase, paths.isEmpty() ? QStringLiteral("nyukin") : paths.first());
    s += hiddenFields + QStringLiteral("<INPUT type=\"submit\" value=\"即PAT入金\">\r\n</FORM>\r\n");
    // Starts at 1 because the first path is already the form's target; with no path or a single
    // one, no link is written.
    for (qsizetype i = 1; i < paths.size(); ++i)
        s += QStringLiteral("<P><A href=\"%1%2/guide\">入金のご案内</A></P>\r\n").arg(actionBase, paths.at(i));
    return s;
}

// The action is relative, so the browser resolves it against the page's own address: a menu at
// "a/menu" posts to "a/nyukin".
QString DepositMenuBody(const QString &hiddenFields) {
    return QStringLiteral("<DIV class=\"ttl\">即PAT　入金指示</DIV>\r\n<P>入金額を入力してください。</P>\r\n"
                          "<FORM name=\"nyukin\" method=\"POST\" action=\"nyukin\">\r\n<TABLE>\r\n"
                          "<TR><TH><LABEL for=\"kingaku\">入金額</LABEL></TH>"
                          "<TD><INPUT type=\"text\" name=\"kingaku\" id=\"kingaku\" value=\"\">円</TD></TR>\r\n"
                          "<TR><TH><LABEL for=\"nyukin_p\">暗証番号</LABEL></TH>"
                          "<TD><INPUT type=\"password\" name=\"p\" id=\"nyukin_p\" value=\"\"></TD></TR>\r\n"
                          "</TABLE>\r\n")
           + hiddenFields + QStringLiteral("<INPUT type=\"submit\" name=\"send\" value=\"入金指示\">\r\n</FORM>\r\n");
}

QString DepositDoneBody(qint64 amount) {
    return QStringLiteral("<DIV class=\"ttl\">即PAT　入金指示完了</DIV>\r\n<P>%1円の入金指示を受け付けました。</P>\r\n")
        .arg(Money(amount));
}

// The heading is the same as the deposit menu's, so only the message and the absence of a form
// show the refusal. One message covers both a wrong amount and a wrong PIN.
QString DepositRefusedBody() {
    return QStringLiteral("<DIV class=\"ttl\">即PAT　入金指示</DIV>\r\n<P>入金額または暗証番号に誤りがあります。</P>\r\n");
}

} // namespace SiteAccountPages
