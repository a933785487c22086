// The bridge's windows as a person sees them, at their default size with the installed
// Japanese font, on the stand-in site's pages: the confirmation window on a total page (its
// send button reachable, the page's bets readable, the fields it sends shown once, filled
// in and read-only, beside the page's labels), the WIN5 confirmation window, the deposit page in browse mode (the page's
// own labels, a title that says what the window is for, whole on the screen over a caller
// moved down it) and the access window. Every named control has an area and its minimum
// size, no two sibling buttons overlap, every button's and single-line label's text fits,
// and each window lies whole on its screen (ctest: 1280 x 900 and 1024 x 768).
#include <QAccessible>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include "bridge/ClassTolvaSettings.h"
#include "bridge/FormBrowse.h"
#include "bridge/FormIpatAccess.h"
#include "bridge/FormWin5Browse.h"
#include "bridge/UnitIPAT.h"
#include "platform/browser/WebBrowser.h"
#include "tests/bridge/support/BridgeSite.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/UiClick.h"

namespace {

using TestSupport::BetRecords;
using TestSupport::TBridgeSite;

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.IsValid()); }
    std::unique_ptr<TIPAT> Engine() {
        auto e = std::make_unique<TIPAT>();
        e->SetAutoMode(false, 0, 0);
        e->SetAccessTimings(10, 5000, 0);
        e->SetBrowseTimings(0, 30);
        return e;
    }
    TTolvaSettings Settings() { return TestSupport::SiteSettings(env_.Site()); }
    QStringList Labels(const QWidget &w) {
        QStringList texts;
        for (const QLabel *l : w.findChildren<QLabel *>())
            if (l->isVisibleTo(&w))
                texts << l->text();
        return texts;
    }

    TBridgeSite env_{5};
};

// The total page's fields show what the bridge sends, once, read-only: the account codes
// masked boxes, the total in plain figures; each with the page's label beside it and none
// of those labels left in the page above without its field. The PIN is in no text a
// person or a tool can read: not the box's text, display, tooltip, accessible name or
// value, nor the page, the window's labels or any file.
TEST_F(WindowLayoutTest, ConfirmationOnATotalPageShowsItsBetsAndTheFieldsItSendsWhole) {
    const TIpatAccount a = env_.Site().Account();
    QStringList faults, labels, fieldFaults;
    QString page;
    QString why;
    bool clicked = false;
    env_.RunWindows([&](TfrmBrowse &w) {
        QApplication::processEvents();
        faults = TestSupport::LayoutFaults(&w);
        page = w.findChild<QTextBrowser *>(QStringLiteral("webView"))->toPlainText();
        labels = Labels(w);
        struct Field {
            const char *name;
            const char *label;
            QString shown; // what the box must show (empty: masked)
        };
        const Field fields[] = {{"i", "加入者番号", QString()},
                                {"p", "暗証番号", QString()},
                                {"r", "P-ARS番号", QString()},
                                {"s", "合計金額入力", QStringLiteral("300")}};
        for (const Field &f : fields) {
            const QString label = QString::fromUtf8(f.label);
            const auto boxes = w.findChildren<QLineEdit *>(QString::fromLatin1(f.name));
            if (boxes.size() != 1) {
                fieldFaults << QStringLiteral("%1: %2 boxes").arg(label).arg(boxes.size());
                continue;
            }
            QLineEdit *box = boxes.first();
            w.update();
            QApplication::processEvents(); // drawn: the box reads the page's value
            const bool masked = f.shown.isEmpty();
            if (!box->isVisible() || !box->isReadOnly() || box->focusPolicy() != Qt::NoFocus)
                fieldFaults << label + QStringLiteral(": not a visible read-only box");
            if (masked && (box->echoMode() != QLineEdit::Password || box->text().isEmpty()))
                fieldFaults << label + QStringLiteral(": not filled in and masked");
            if (!masked && (box->echoMode() != QLineEdit::Normal || box->displayText() != f.shown))
                fieldFaults << label + QStringLiteral(": shows \"") + box->displayText() + u'"';
            // The page's label beside its box, and nowhere in the page above.
            auto *form = qobject_cast<QFormLayout *>(box->parentWidget()->layout());
            auto *beside = form ? qobject_cast<QLabel *>(form->labelForField(box)) : nullptr;
            if (!beside || beside->text() != label || !beside->isVisible())
                fieldFaults << label + QStringLiteral(": no label beside its box");
            for (const QString &line : page.split(u'\n'))
                if (line.trimmed() == label)
                    fieldFaults << label + QStringLiteral(": in the page without its field");
            QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(box);
            for (const QString &text : {box->text(), box->displayText(), box->toolTip(), box->accessibleName(),
                                        box->accessibleDescription(), acc ? acc->text(QAccessible::Value) : QString(),
                                        acc ? acc->text(QAccessible::Name) : QString()})
                if (text.contains(a.pin))
                    fieldFaults << label + QStringLiteral(": the PIN readable");
        }
        clicked = TestSupport::ClickWhereDrawn(w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo")), &why);
        QTimer::singleShot(0, &w, [&w] {
            (void)QTest::qWaitFor([&w] { return w.findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled(); }, 10000);
            w.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        });
    });
    auto e = Engine();
    int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
    EXPECT_EQ(e->ExecBet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, BetRecords(2), total, remainCount, result3,
                         remainAmount),
              0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fieldFaults.isEmpty()) << fieldFaults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(clicked) << why.toStdString();
    EXPECT_EQ(total, 300);
    EXPECT_EQ(env_.Site().RequestsTo("/pw_070_i.cgi").size(), 1);
    // The page's bet list and its total line: race, bet type, combination and amount.
    EXPECT_TRUE(page.contains(QStringLiteral("単勝"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("100円")) && page.contains(QStringLiteral("200円"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("合計金額:300円"))) << page.toStdString();
    EXPECT_FALSE(labels.join(u' ').contains(a.pin));
    EXPECT_FALSE(page.contains(a.pin));
    EXPECT_FALSE(env_.AllFiles().contains(a.pin.toLatin1()));
}

TEST_F(WindowLayoutTest, Win5ConfirmationAccessWindowAndDepositPageFitTheirControls) {
    const TTolvaSettings settings = Settings();
    TestSupport::TMemoryLog log;
    {
        TfrmWin5Browse win5(settings, log);
        win5.show();
        win5.findChild<QGroupBox *>(QStringLiteral("grpTohyo"))->show(); // as on a total page
        QApplication::processEvents();
        const QStringList faults = TestSupport::LayoutFaults(&win5);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    {
        TfrmIpatAccess access(settings, log);
        access.show();
        QApplication::processEvents();
        const QStringList faults = TestSupport::LayoutFaults(&access);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    env_.Site().SetDepositMenu({QStringLiteral("jraaccount2036")});
    QStringList faults, labels;
    QString title;
    env_.RunWindows(nullptr, [&](TfrmBrowse &w) {
        (void)QTest::qWaitFor([&w] { return !w.Browser().Busy() && w.findChild<QLineEdit *>(QStringLiteral("kingaku")); }, 10000);
        QApplication::processEvents();
        faults = TestSupport::LayoutFaults(&w);
        labels = Labels(w);
        title = w.windowTitle();
        w.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    // Over a caller the user moved down the screen: the window, 640 high, lies whole on it.
    QWidget caller;
    caller.setWindowTitle(QStringLiteral("caller"));
    caller.setGeometry(0, 100, 1024, 600);
    caller.show();
    QApplication::processEvents();
    const TIpatAccount a = env_.Site().Account();
    EXPECT_EQ(Engine()->SokuPatNyukin(&caller, a.inetId, a.subscriberNo, a.pin, a.pars), 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(title, QStringLiteral("即PAT入金"));
    // The page's own texts beside its fields, never the fields' names.
    EXPECT_TRUE(labels.contains(QStringLiteral("入金額")));
    EXPECT_TRUE(labels.contains(QStringLiteral("暗証番号")));
    for (const char *raw : {"kingaku", "p", "nyukin"})
        EXPECT_FALSE(labels.contains(QString::fromLatin1(raw))) << raw;
}

// A status panel's text as drawn: whole, or what is cut.
QString Cut(const QLabel *panel) {
    const int need = QFontMetrics(panel->font()).horizontalAdvance(panel->text());
    const int room = panel->contentsRect().width();
    return need <= room ? QString() : QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(panel->objectName(), panel->text()).arg(need).arg(room);
}

// The status bar as a person reads it. Its first panel shows every title of the site's
// pages whole, in both windows at their default size, its second panel keeps its room;
// on the site's pages the titles shown fit, and while a page is being sent the second panel
// says so (the buttons greyed) until it says what came of it.
TEST_F(WindowLayoutTest, StatusBarShowsItsTextsWholeAndWhatIsHappening) {
    const TTolvaSettings settings = Settings();
    TestSupport::TMemoryLog log;
    const QStringList titles = {QStringLiteral("JRA　IPAT"),          QStringLiteral("IPAT　合計金額入力"),
                                QStringLiteral("IPAT　投票結果"),     QStringLiteral("IPAT　Ｗｉｎ５合計金額入力"),
                                QStringLiteral("IPAT　Ｗｉｎ５投票結果"), QStringLiteral("システム・エラー")};
    const auto whole = [&titles](TfrmBrowse &w, const QSize &size) {
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), size);
        auto *panel0 = w.findChild<QLabel *>(QStringLiteral("stbPanel0"));
        auto *panel1 = w.findChild<QLabel *>(QStringLiteral("stbPanel1"));
        auto *bar = w.findChild<QStatusBar *>(QStringLiteral("stbStatusBar"));
        ASSERT_TRUE(panel0 && panel1 && bar);
        for (const QString &title : titles) {
            panel0->setText(title);
            EXPECT_EQ(Cut(panel0).toStdString(), "");
        }
        EXPECT_GE(panel1->width(), 400);
        EXPECT_LE(panel1->geometry().right(), bar->contentsRect().right());
    };
    {
        TfrmBrowse ipat(settings, log);
        SCOPED_TRACE("IPAT");
        whole(ipat, QSize(625, 523));
    }
    {
        TfrmWin5Browse win5(settings, log);
        SCOPED_TRACE("WIN5");
        whole(win5, QSize(1000, 660));
    }

    struct Seen {
        QStringList cut;
        QString totalTitle, sending, result;
        bool greyed = false;
        QString why;
    };
    const auto watch = [this](Seen &seen) {
        env_.RunWindows([&seen](TfrmBrowse &w) {
            auto *panel0 = w.findChild<QLabel *>(QStringLiteral("stbPanel0"));
            auto *panel1 = w.findChild<QLabel *>(QStringLiteral("stbPanel1"));
            auto *send = w.findChild<QPushButton *>(QStringLiteral("btnSendTohyo"));
            auto *close = w.findChild<QPushButton *>(QStringLiteral("btnClose"));
            seen.totalTitle = panel0->text();
            seen.cut << Cut(panel0) << Cut(panel1);
            if (!TestSupport::ClickWhereDrawn(send, &seen.why))
                return;
            seen.sending = panel1->text();
            seen.greyed = !send->isEnabled() && !close->isEnabled();
            seen.cut << Cut(panel1);
            auto *closer = new QTimer(&w);
            QObject::connect(closer, &QTimer::timeout, &w, [&seen, &w, panel0, panel1, close] {
                if (!close->isEnabled() || !w.isEnabled())
                    return;
                seen.result = panel1->text();
                seen.cut << Cut(panel0) << Cut(panel1);
                close->click();
            });
            closer->start(20);
        });
    };
    const TIpatAccount a = env_.Site().Account();
    int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
    const QString sending = QStringLiteral("投票を送信しています。しばらくお待ち下さい。");
    const QString placed = QStringLiteral("投票されました。「閉じる」ボタンでこのウィンドウを閉じて下さい。");
    {
        SCOPED_TRACE("IPAT run");
        Seen seen;
        watch(seen);
        EXPECT_EQ(Engine()->ExecBet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, BetRecords(2), total, remainCount,
                                    result3, remainAmount),
                  0);
        EXPECT_EQ(seen.why.toStdString(), "");
        EXPECT_EQ(seen.sending.toStdString(), sending.toStdString());
        EXPECT_TRUE(seen.greyed);
        EXPECT_EQ(seen.result.toStdString(), placed.toStdString());
        EXPECT_EQ(seen.cut.join(QString()).toStdString(), "") << seen.cut.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("WIN5 run");
        Seen seen;
        watch(seen);
        // A 107-character WIN5 record: one horse in each race, one unit.
        QString flags(90, QLatin1Char('0'));
        for (int race = 0; race < 5; ++race)
            flags[race * 18] = QLatin1Char('1');
        const QString record = QStringLiteral("1") + QString(10, QLatin1Char('x')) + flags + QStringLiteral("000100");
        EXPECT_EQ(Engine()->ExecWin5Bet(nullptr, a.inetId, a.subscriberNo, a.pin, a.pars, {record}, total, remainCount,
                                        result3, remainAmount),
                  0);
        EXPECT_EQ(seen.totalTitle.toStdString(), "IPAT　Ｗｉｎ５合計金額入力");
        EXPECT_EQ(seen.why.toStdString(), "");
        EXPECT_EQ(seen.sending.toStdString(), sending.toStdString());
        EXPECT_TRUE(seen.greyed);
        EXPECT_EQ(seen.result.toStdString(), placed.toStdString());
        EXPECT_EQ(seen.cut.join(QString()).toStdString(), "") << seen.cut.join(u'\n').toStdString();
        EXPECT_EQ(total, 100);
    }
}

} // namespace
