#pragma once
// The stand-in site's account pages: the inquiry menu with its guide, the balance page in
// the layouts the bridge must cope with, and the instant-deposit pages (the menu's deposit
// form, the deposit menu with its small form, the acknowledgement). The builders return a
// page body; the site wraps it and fills in the session values.
#include <QString>
#include <QStringList>

struct TIpatBalance;

// How the balance page is laid out.
enum class TBalanceLayout {
    Normal,            // each label on its line, the value with "円"/"件"/"ベット" on the next
    NoDayPayout,       // the "１日分払戻金" row is left out
    LimitWithoutTag,   // the purchase limit's value line holds no ">" before its "円"
    LabelOnLastLine,   // the page ends with the purchase limit's label, its value missing
};

namespace SiteAccountPages {

// The inquiry menu: form FORM6 (the balance inquiry) with the given hidden session fields,
// and a link to the guide page (GET "pw_892_i.cgi").
QString InquiryMenuBody(const QString &sessionFields);
QString GuideBody();
QString BalanceBody(const TIpatBalance &balance, TBalanceLayout layout);

// The vote menu's form "form_soku": its action is actionBase + the first of paths +
// "/menu"; the other paths are named in the page as further deposit menus. No path:
// the form posts to a deposit page the bridge does not know.
QString DepositForm(const QString &actionBase, const QStringList &paths, const QString &hiddenFields);
// The deposit menu (title "即PAT入金") with its form "nyukin": the amount "kingaku", the
// PIN "p" and the given hidden fields, posted to "nyukin" beside the menu.
QString DepositMenuBody(const QString &hiddenFields);
QString DepositDoneBody(qint64 amount);
QString DepositRefusedBody();

} // namespace SiteAccountPages
