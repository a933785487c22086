/*
 * Builds the four WIN5 pages as complete HTML documents. Each builder joins small string helpers
 * into a body and ends in Page, which adds the head and title. Nothing is kept between calls, so
 * the caller passes session values, codes and figures every time. The forms name the next step:
 * the menu posts to pw_310_i.cgi, the input page to pw_320_i.cgi and the total page to
 * pw_350_i.cgi. On the total and result pages the mode and delay reach only the marker script.
 */
#include "tools/ipat-site/IpatSiteWin5.h"

#include <QLocale>

namespace IpatSiteWin5 {
namespace {

// The menu and input pages share this title, so a client has to tell them apart by heading or form
// action.
const QString kSiteTitle = QStringLiteral("JRA　IPAT");

// The C locale gives plain digits without group separators on every machine: 100000 becomes
// "100000".
QString Money(qint64 v) { return QLocale::c().toString(v); }

QString Page(const QString &title, const QString &body) {
    // Both texts go in through one arg call, so a "%1" inside the body is not taken for a
    // placeholder.
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
                          "<TITLE>%1</TITLE>\r\n</HEAD>\r\n<BODY>\r\n%2</BODY>\r\n</HTML>\r\n")
        .arg(title, body);
}

QString Hidden(const QString &name, const QString &value) {
    return QStringLiteral("<INPUT type=\"hidden\" name=\"%1\" value=\"%2\">\r\n").arg(name, value);
}

// Indexes are padded to two digits and start at 00: the first code goes to Gnb[00], the eleventh
// to Gnb[10]. An empty list still yields the script block, without assignments.
QString CodeLines(const QStringList &codes) {
    QString s = QStringLiteral("<SCRIPT type=\"text/javascript\">\r\n<!--\r\n");
    for (qsizetype i = 0; i < codes.size(); ++i)
        s += QStringLiteral("Gnb[%1]=\"%2\";\r\n").arg(i, 2, 10, QLatin1Char('0')).arg(codes.at(i));
    s += QStringLiteral("//-->\r\n</SCRIPT>\r\n");
    return s;
}

// The marker line as the page's script writes it.
QString Marker(TPageMode mode, int delayMs) {
    if (mode == TPageMode::MarkerNever)
        return QString();
    // Only MarkerLate uses delayMs; in the other modes that get here it is ignored and the wait is
    // 200 ms.
    const int delay = mode == TPageMode::MarkerLate ? delayMs : kMarkerDelayMs;
    // Base64 keeps the marker's quotes and angle brackets out of the attribute, and its text out
    // of the page source until it is decoded. The encoded bytes are UTF-8 although the page
    // declares Shift_JIS.
    const QByteArray html = QStringLiteral("<P class=\"sel\">[完全セレクト]</P>").toUtf8().toBase64();
    return QStringLiteral("<SCRIPT type=\"text/x-late-html\" data-delay-ms=\"%1\" data-html=\"%2\"></SCRIPT>\r\n")
        .arg(delay)
        .arg(QString::fromLatin1(html));
}

} // namespace

QString MenuPage(const QString &sessionFields) {
    return Page(kSiteTitle, QStringLiteral("<DIV class=\"ttl\">IPAT　Ｗｉｎ５メニュー</DIV>\r\n"
                                           "<FORM name=\"FORM1\" method=\"POST\" action=\"pw_310_i.cgi\">\r\n")
                                + sessionFields + QStringLiteral("</FORM>\r\n"));
}

QString InputPage(const QString &sessionFields) {
    return Page(kSiteTitle, QStringLiteral("<DIV class=\"ttl\">IPAT　Ｗｉｎ５投票入力</DIV>\r\n"
                                           "<FORM name=\"FORM1\" method=\"POST\" action=\"pw_320_i.cgi\">\r\n")
                                + sessionFields + QStringLiteral("</FORM>\r\n"));
}

QString TotalPage(const QStringList &codes, qint64 totalYen, const QString &uh, const QString &g, const QString &ybcd,
                  TPageMode mode, int delayMs) {
    // "合計金額:" puts the amount 9 bytes after the start of "合計金額".
    QString s = QStringLiteral("<DIV class=\"ttl\">IPAT　Ｗｉｎ５合計金額入力</DIV>\r\n") + Marker(mode, delayMs);
    s += CodeLines(codes);
    s += QStringLiteral("<FORM name=\"s\" method=\"POST\" action=\"pw_350_i.cgi\">\r\n<TABLE>\r\n");
    s += QStringLiteral("<TR><TD>合計金額:%1円</TD></TR>\r\n").arg(Money(totalYen));
    s += QStringLiteral("<TR><TH>加入者番号</TH><TD><INPUT type=\"password\" name=\"i\" value=\"\"></TD></TR>\r\n"
                        "<TR><TH>暗証番号</TH><TD><INPUT type=\"password\" name=\"p\" value=\"\"></TD></TR>\r\n"
                        "<TR><TH>P-ARS番号</TH><TD><INPUT type=\"password\" name=\"r\" value=\"\"></TD></TR>\r\n"
                        "<TR><TH>合計金額入力</TH><TD><INPUT type=\"text\" name=\"s\" value=\"\"></TD></TR>\r\n</TABLE>\r\n");
    // The "t" field carries the number of codes behind a letter: three codes give "t3".
    s += Hidden(QStringLiteral("uh"), uh) + Hidden(QStringLiteral("g"), g)
         + Hidden(QStringLiteral("t"), QStringLiteral("t%1").arg(codes.size())) + Hidden(QStringLiteral("ybcd"), ybcd);
    s += QStringLiteral("</FORM>\r\n");
    return Page(QStringLiteral("IPAT　Ｗｉｎ５合計金額入力"), s);
}

QString ResultPage(const QStringList &codes, qint64 totalYen, int receiptNo, qint64 remainCount, qint64 remainAmount,
                   const QTime &received, TPageMode mode, int delayMs) {
    // The receipt number and time lie 22 bytes after the start of their labels, the
    // amount 14 bytes after the start of "合計金額".
    const QString no = QStringLiteral("%1").arg(receiptNo % 10000, 4, 10, QLatin1Char('0'));
    QString s = QStringLiteral("<DIV class=\"ttl\">IPAT　Ｗｉｎ５投票結果</DIV>\r\n") + Marker(mode, delayMs);
    // Each label is 8 bytes in Shift-JIS and the seven full-width spaces add 14, which makes the
    // 22; changing the spaces moves the value.
    s += QStringLiteral("<TABLE>\r\n<TR><TD>受付番号　　　　　　　%1</TD></TR>\r\n"
                        "<TR><TD>受付時刻　　　　　　　%2</TD></TR>\r\n</TABLE>\r\n")
             .arg(no, received.toString(QStringLiteral("HH:mm")));
    s += CodeLines(codes);
    // Here 8 label bytes and three full-width spaces of 2 bytes each make the 14.
    s += QStringLiteral("<P>合計金額　　　%1円</P>\r\n").arg(Money(totalYen));
    s += QStringLiteral("<P>お客様は残り <SPAN class=fred>%1</SPAN>件、%2円まで購入可能です。</P>\r\n")
             .arg(remainCount)
             .arg(Money(remainAmount));
    return Page(QStringLiteral("IPAT　Ｗｉｎ５投票結果"), s);
}

} // namespace IpatSiteWin5
