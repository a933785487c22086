#include "tools/ipat-site/IpatSite.h"

#include "data/UnitMoney.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/datalink/PostTimes.h"
#include "tools/ipat-site/IpatSiteWin5.h"
#include "tools/ipat-site/SiteAccountPages.h"
#include "tools/ipat-site/SiteCertificate.h"
#include "tools/ipat-site/SiteCharge.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <thread>

#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <cstdlib>

namespace {

const QString kTitle = QStringLiteral("JRA　IPAT");
const QString kLoginTitle = QStringLiteral("IPATログイン");

// Closes the connection of a request without answering it: the client sees the
// connection end before the first byte of the answer. The socket is found by its two
// ports and only shut down (the server closes it as after any write error); the thread
// keeps SIGPIPE blocked so that the server's failed write cannot end the process.
void DropConnection(const httplib::Request &req) {
    sigset_t pipe;
    // The mask belongs to the calling thread and is not restored, because the server's write to
    // the dead socket happens after this function has returned.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    // /proc/self/fd has one entry per open descriptor. The entries "." and ".." convert to 0 and
    // fall under the skip of 0 to 2, and the descriptor of the directory stream itself is passed
    // over too.
    while (const dirent *entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(dir))
            continue;
        sockaddr_in local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // Descriptors that are not IPv4 sockets, or that have no peer (such as the listening
        // sockets), fail one of these tests and are left alone.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 || local.sin_family != AF_INET
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0)
            continue;
        // Ports are in network byte order in the address and in host order in the request. Local
        // and remote are compared in that order on purpose: if the client lives in the same
        // process, its end of the connection has the two ports swapped and does not match.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            // Shut down but not closed: the server still owns the descriptor, and closing it here
            // would let the number be reused by another connection before the server closes it
            // itself.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

// Uses the C locale so that amounts in the pages do not depend on the regional settings of the
// machine.
QString Money(qint64 v) { return QLocale::c().toString(v); }

// Wraps a body into a whole page. The charset named here must stay the one that Send encodes to.
// Title and body go in through one two-argument arg call, so a percent sign followed by a digit
// inside the title is not taken for a placeholder of the body.
QString Page(const QString &title, const QString &body) {
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
                          "<TITLE>%1</TITLE>\r\n</HEAD>\r\n<BODY>\r\n%2</BODY>\r\n</HTML>\r\n")
        .arg(title, body);
}

// The value is inserted as it stands, without HTML escaping, so callers must not pass text with a
// double quote in it.
QString Hidden(const QString &name, const QString &value) {
    return QStringLiteral("<INPUT type=\"hidden\" name=\"%1\" value=\"%2\">\r\n").arg(name, value);
}

using SiteCharge::HexDigit;

// The race of a bet code: racecourse (position 5) and race number (position 6) as one
// hexadecimal digit each, and the weekday of the race date (position 7, "1" Sunday to "7"
// Saturday), which names the day of the week around today on which the race is run.
struct TCodeRace {
    QDate date;
    QString course;
    int race = 0;
};

// Turns the weekday digit into a date by searching the seven days from three before today to three
// after. Seven consecutive days hold each weekday once, so the match is unique. If today is a
// Wednesday, digit 1 (Sunday) gives the day three days back and digit 7 (Saturday) the day three
// days ahead. A code that is too short or has a digit out of range gives nullopt.
std::optional<TCodeRace> RaceOfCode(const QString &code, const QDate &today) {
    if (code.size() < 7)
        return std::nullopt;
    const int course = HexDigit(code.at(4));
    const int race = HexDigit(code.at(5));
    const int weekday = code.at(6).digitValue();
    if (course < 1 || race < 1 || weekday < 1 || weekday > 7)
        return std::nullopt;
    for (int offset = -3; offset <= 3; ++offset) {
        const QDate d = today.addDays(offset);
        // Qt counts Monday as 1 and Sunday as 7, the code counts Sunday as 1 and Saturday as 7:
        // Sunday gives 7 % 7 + 1 = 1, Saturday 6 % 7 + 1 = 7.
        if (d.dayOfWeek() % 7 + 1 == weekday)
            return TCodeRace{d, QStringLiteral("%1").arg(course, 2, 10, QLatin1Char('0')), race};
    }
    return std::nullopt;
}

// The bets of a total page as the site lists them: race, bet type, combination, the
// combinations it stands for and its price, read back from the 27-character codes (course
// and race in positions 5-6, the bet type in 9, the selection's 54 flags in 10-23, three
// fields of 18 horses, the stake in 24-27).
QString BetTable(const QStringList &codes) {
    static const char *const kCourses[] = {"札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉"};
    static const char *const kTypes[] = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
    QString s = QStringLiteral("<TABLE class=\"bets\" border=\"1\">\r\n"
                               "<TR><TH>No</TH><TH>レース</TH><TH>式別</TH><TH>組番</TH><TH>点数</TH><TH>金額</TH></TR>\r\n");
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &c = codes.at(i);
        // A code of another length gets no row, but the row number comes from the index, so the
        // numbers of the later rows still tell the position in the posted list.
        if (c.size() != 27)
            continue;
        const int course = HexDigit(c.at(4));
        const int race = HexDigit(c.at(5));
        const int type = c.at(8).digitValue();
        // Fourteen hexadecimal digits give 56 flags, of which the loops below read the first 54.
        const QString bits = SiteCharge::Bits(c.mid(9, 14));
        QStringList fields;
        for (int f = 0; f < 3 && !bits.isEmpty(); ++f) {
            QStringList horses;
            // Flag f * 18 + h stands for horse h + 1 of field f, so horse 3 of the second field is
            // flag 18 + 2 = 20. Fields without a horse are left out; horse 1 in the first field
            // and horses 2 and 3 in the second read "1-2,3".
            for (int h = 0; h < 18; ++h)
                if (bits.at(f * 18 + h) == QLatin1Char('1'))
                    horses.append(QString::number(h + 1));
            if (!horses.isEmpty())
                fields.append(horses.join(QLatin1Char(',')));
        }
        const SiteCharge::TCharge charge = SiteCharge::Charge(c);
        // Chained arg calls fill the lowest placeholder still open, so their order has to follow
        // the columns. A racecourse or bet type outside its table is shown as "?" and never used
        // as an index.
        s += QStringLiteral("<TR><TD>%1</TD><TD>%2%3R</TD><TD>%4</TD><TD>%5</TD><TD align=\"right\">%6点</TD>"
                            "<TD align=\"right\">%7円</TD></TR>\r\n")
                 .arg(i + 1)
                 .arg(course >= 1 && course <= 10 ? QString::fromUtf8(kCourses[course - 1]) : QStringLiteral("?"))
                 .arg(race)
                 .arg(type >= 1 && type <= 8 ? QString::fromUtf8(kTypes[type - 1]) : QStringLiteral("?"))
                 .arg(fields.join(QStringLiteral("-")))
                 .arg(charge.combinations)
                 .arg(Money(charge.yen));
    }
    s += QStringLiteral("</TABLE>\r\n");
    return s;
}

} // namespace

// Gives the first header of that name, ignoring case as HTTP requires. An absent header and one
// with an empty value both give an empty array.
QByteArray TIpatRequest::Header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// Splits the form body as it was sent: names and values stay percent-encoded, order and repeated
// names are kept, and empty parts between two "&" are dropped. Only the first "=" separates, so
// "a=b=c" gives the name "a" and the value "b=c"; a part without "=" gets an empty value.
QList<QPair<QByteArray, QByteArray>> TIpatRequest::Fields() const {
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray &part : body.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            out.append({part, QByteArray()});
        else
            out.append({part.left(eq), part.mid(eq + 1)});
    }
    return out;
}

// Unlike Header, this compares names with regard to case. The first of several equal names wins,
// and an absent field cannot be told from an empty one; use Fields where that matters.
QByteArray TIpatRequest::Field(const QByteArray &name) const {
    for (const auto &f : Fields())
        if (f.first == name)
            return f.second;
    return QByteArray();
}

// Holds the servers and the state that their worker threads share with the public setters. The
// mutex is not recursive: Record, WaitWhileHeld, ModeOf and Sleep lock it themselves, whereas the
// page builders expect it to be held already. Calling one of the first group from a builder would
// deadlock.
struct TIpatSite::Impl {
    mutable std::mutex mutex;
    // Signalled when the site stops and when a hold changes; WaitWhileHeld and Sleep both wait on
    // it and test their own condition again.
    std::condition_variable wake;
    bool stopping = false;
    // The TLS server is built from this certificate, so it is created before the server and
    // released after it.
    std::unique_ptr<TSiteCertificate> cert;
    std::unique_ptr<httplib::SSLServer> https;
    std::unique_ptr<httplib::Server> http;
    std::thread httpsThread;
    std::thread httpThread;
    int httpsPort = 0;
    int httpPort = 0;
    QString caFile;

    TIpatAccount account;
    TIpatBalance balance;
    TBalanceLayout balanceLayout = TBalanceLayout::Normal;
    QStringList depositPaths{QStringLiteral("jraaccount2036")};
    QString depositActionBase; // empty: the deposit base address
    // Read by ClosedBets to decide whether a race is still on sale.
    TPostTimes postTimes;      // of the races the site sells
    // The mode and delay in milliseconds that apply to a page for as long as they are set; a page
    // without an entry is Normal.
    std::map<TIpatPage, QPair<TPageMode, int>> modes;
    // Modes used up one per request; while a page's list has entries they take precedence over its
    // entry in modes.
    std::map<TIpatPage, QList<TPageMode>> sequences;
    bool notice = false;
    bool menuServices = true; // the vote menu's inquiry and WIN5 forms
    // Part of the session values below. Raising it makes the values in earlier pages invalid,
    // which is how a session expires.
    int session = 1;
    // Number of the last booked vote. It is raised only once a vote has passed the checks, so
    // refused votes leave no gap.
    int receipt = 0;
    QList<TIpatRequest> requests;
    // Set under the same lock in which the page is then built, so a builder sees the mode of its
    // own request and not that of a parallel one.
    TPageMode lastMode = TPageMode::Normal; // the mode of the page being built (under the mutex)
    int lastDelay = 0;                      // and its delay
    std::set<TIpatPage> held;               // pages whose answers wait (HoldPage)

    // Session values of the current session.
    QString Uh() const { return QStringLiteral("uh%1x7Q").arg(session, 4, 10, QLatin1Char('0')); }
    QString G(int step) const { return QStringLiteral("g%1s%2").arg(step).arg(session); }
    QString U() const { return QStringLiteral("u%1Zk").arg(session * 7919); }
    QString Nm() const { return QStringLiteral("nm%1").arg(session); }
    QString Zj() const { return QStringLiteral("zj%1").arg(session); }

    // Copies the request into Qt types before it takes the lock, so only the append holds up other
    // threads. Called outside the mutex.
    void Record(const httplib::Request &req, const char *scheme) {
        TIpatRequest r;
        r.scheme = scheme;
        r.method = QByteArray::fromStdString(req.method);
        r.path = QByteArray::fromStdString(req.path);
        // The query is cut from the target because the path of the request comes without it; it is
        // stored as sent, still encoded.
        const auto q = req.target.find('?');
        if (q != std::string::npos)
            r.query = QByteArray::fromStdString(req.target.substr(q + 1));
        for (const auto &h : req.headers)
            r.headers.append({QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
        r.body = QByteArray::fromStdString(req.body);
        std::lock_guard<std::mutex> lock(mutex);
        requests.append(r);
    }

    // Waits while the page is held (or until the site stops).
    void WaitWhileHeld(TIpatPage page) {
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting releases the mutex, so other pages are still answered and HoldPage can end the
        // hold. The stopping test is what lets Stop finish while a page is held.
        wake.wait(lock, [this, page] { return stopping || held.count(page) == 0; });
    }

    // Picks the mode of one request and consumes a sequence entry if there is one. With the
    // sequence {Http500, Normal} the first request fails, the second is answered normally, and the
    // third falls back to the mode from SetPageMode. Routes that share a page value draw on the
    // same sequence.
    QPair<TPageMode, int> ModeOf(TIpatPage page) {
        std::lock_guard<std::mutex> lock(mutex);
        auto seq = sequences.find(page);
        if (seq != sequences.end() && !seq->second.isEmpty())
            return {seq->second.takeFirst(), 0};
        auto it = modes.find(page);
        return it == modes.end() ? QPair<TPageMode, int>{TPageMode::Normal, 0} : it->second;
    }

    // Encodes the page to Shift_JIS; the length of the answer is that of the encoded bytes and not
    // of the QString. Takes no lock, so builders can call it while the mutex is held.
    void Send(httplib::Response &res, const QString &html) {
        const QByteArray bytes = Sjis::EncodeLossy(html);
        res.status = 200;
        res.set_content(bytes.toStdString(), "text/html; charset=Shift_JIS");
    }

    // Waits until the site stops or ms pass (ms < 0: until the site stops).
    void Sleep(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        if (ms < 0)
            wake.wait(lock, [this] { return stopping; });
        else
            wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // How many of the codes name a race whose sales have closed at the clock's now (each
    // race looked up once).
    int ClosedBets(const QStringList &codes) const {
        // The clock is read once, so all codes of a page are judged at the same moment.
        const QDateTime now = Clock::Now();
        QHash<QString, bool> closedRaces; // by the code's racecourse, race and weekday
        int closed = 0;
        for (const QString &code : codes) {
            const QString key = code.mid(4, 3);
            auto known = closedRaces.constFind(key);
            if (known == closedRaces.constEnd()) {
                const std::optional<TCodeRace> race = RaceOfCode(code, now.date());
                known = closedRaces.insert(key, race && postTimes.Closed(race->date, race->course, race->race, now));
            }
            closed += *known ? 1 : 0;
        }
        return closed;
    }

    // Whether the account can buy a vote of this many yen now: the purchase limit left for
    // the day must cover it and the day's count of votes must not be used up. Normal when
    // it can, else the switch whose page the service answers with. Callers hold the mutex.
    TPageMode Refusal(qint64 yen) const {
        if (yen > CheckedSub(balance.purchaseLimit, balance.dayPurchase))
            return TPageMode::LimitExceeded;
        if (balance.purchasableCount < 1)
            return TPageMode::CountExceeded;
        return TPageMode::Normal;
    }

    // Gives the text for a refusal. It serves both the modes set from outside and the refusals
    // that the handlers find themselves, so the client gets the same page in both cases. A mode
    // without a text of its own gets the message that the service is busy.
    QString MessagePage(TPageMode mode) const {
        QString text;
        switch (mode) {
        case TPageMode::LimitExceeded:
            text = QStringLiteral("<P class=\"err\">購入限度額を超えました。</P>\r\n");
            break;
        case TPageMode::CountExceeded:
            text = QStringLiteral("<P class=\"err\">お申し込み件数が上限になりましたので、受け付けはできません。</P>\r\n");
            break;
        case TPageMode::AllClosed:
            text = QStringLiteral("<TABLE><TR><TD>締&nbsp;&nbsp;切</TD></TR></TABLE>\r\n<P>投票する内容がありません。</P>\r\n");
            break;
        case TPageMode::AllCancelled:
            text = QStringLiteral("<P>取り消しまたは締め切りのため、全ての投票が受け付けられませんでした。</P>\r\n");
            break;
        case TPageMode::NotAccepted:
            text = QStringLiteral("<P>お申し込みの投票は受け付けられませんでした。</P>\r\n"
                                  "<P>これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。</P>\r\n");
            break;
        default:
            text = QStringLiteral("<P>ただいま大変混み合っております。しばらくしてから再度アクセスしてください。</P>\r\n");
            break;
        }
        return Page(kTitle, text);
    }

    // Applies the page's switch. True when the switch answered (the normal page is not
    // to be sent).
    bool Apply(TPageMode mode, int delay, const httplib::Request &req, httplib::Response &res) {
        switch (mode) {
        // These modes need the page builder to run: the result handler, the WIN5 pages or the page
        // wrapper act on them later. A new mode of that kind must be listed here, or the default
        // branch answers it with a message page.
        case TPageMode::Normal:
        case TPageMode::PartialResult:
        case TPageMode::TotalAgain:
        case TPageMode::ResultUnreadable:
        case TPageMode::MarkerLate:
        case TPageMode::MarkerNever:
        case TPageMode::StakeNotHex:
        case TPageMode::BookThenDrop:
            return false;
        case TPageMode::Delay:
            Sleep(delay);
            return false;
        case TPageMode::Hang:
            // Returns only when the site stops; the 503 then completes the handler so that its
            // worker thread can end.
            Sleep(-1);
            res.status = 503;
            return true;
        case TPageMode::Http500:
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return true;
        case TPageMode::Drop:
            // Announces 4096 bytes but writes the 12 of "<HTML><BODY>" and then reports failure,
            // which makes the server close the connection. The client sees a body that ends too
            // early, unlike with DropConnection, where no answer arrives at all.
            res.set_content_provider(
                4096, "text/html", [](size_t, size_t, httplib::DataSink &sink) {
                    sink.write("<HTML><BODY>", 12);
                    return false;
                });
            return true;
        case TPageMode::RedirectToHttp: {
            // The port is read when the request comes in, and the target keeps the path but not
            // the query.
            const std::string to = "http://127.0.0.1:" + std::to_string(httpPort) + req.path;
            res.set_redirect(to, 302);
            return true;
        }
        default:
            Send(res, MessagePage(mode));
            return true;
        }
    }

    // Callers hold the mutex (page builders run under it).
    bool SessionOk(const httplib::Request &req) const {
        return req.has_param("uh") ? QString::fromStdString(req.get_param_value("uh")) == Uh() : false;
    }

    QString SessionLost() const {
        return Page(kTitle, QStringLiteral("<P>一定時間操作がなかったため、ログアウトしました。再度ログインしてください。</P>\r\n"));
    }

    QString TopPage() const {
        return Page(kLoginTitle,
                    QStringLiteral("<FORM name=\"FORM1\" method=\"POST\" action=\"pw_080_i.cgi\">\r\n"
                                   "<TABLE>\r\n<TR><TH>INET-ID 入力</TH><TD><INPUT type=\"text\" name=\"inetid\" maxlength=\"8\"></TD></TR>\r\n</TABLE>\r\n")
                        + Hidden(QStringLiteral("uh"), Uh()) + Hidden(QStringLiteral("g"), G(1))
                        + QStringLiteral("<INPUT type=\"submit\" value=\"ログイン\">\r\n</FORM>\r\n"));
    }

    QString Login1Page() const {
        return Page(kLoginTitle,
                    QStringLiteral("<FORM name=\"FORM3\" method=\"POST\" action=\"pw_020_i.cgi\">\r\n"
                                   "<DIV class=\"ttl\">加入者情報 入力</DIV>\r\n<TABLE>\r\n"
                                   "<TR><TH>加入者番号</TH><TD><INPUT type=\"text\" name=\"i\" maxlength=\"8\"></TD></TR>\r\n"
                                   "<TR><TH>暗証番号</TH><TD><INPUT type=\"password\" name=\"p\" maxlength=\"4\"></TD></TR>\r\n"
                                   "<TR><TH>P-ARS番号</TH><TD><INPUT type=\"password\" name=\"r\" maxlength=\"4\"></TD></TR>\r\n"
                                   "</TABLE>\r\n")
                        + Hidden(QStringLiteral("uh"), Uh()) + Hidden(QStringLiteral("g"), G(2))
                        + QStringLiteral("</FORM>\r\n"));
    }

    // The session fields that the forms after login carry. The step makes g differ from form to
    // form, for example "g4s1" in the bet form of the main menu and "g5s1" in the inquiry form.
    QString SessionFields(int step, bool withNmZj) const {
        QString s = Hidden(QStringLiteral("uh"), Uh()) + Hidden(QStringLiteral("g"), G(step)) + Hidden(QStringLiteral("u"), U());
        if (withNmZj)
            s += Hidden(QStringLiteral("nm"), Nm()) + Hidden(QStringLiteral("zj"), Zj());
        return s;
    }

    // Shown in place of the main menu after login while the notice is on; its form leads to the
    // route that sends the menu.
    QString NoticePage() const {
        return Page(kTitle, QStringLiteral("<DIV class=\"ttl\">IPAT　お知らせ</DIV>\r\n<P>本日の発売についてのお知らせです。</P>\r\n"
                                           "<FORM name=\"FORM1\" method=\"POST\" action=\"pw_030_i.cgi\">\r\n")
                                + SessionFields(3, true) + QStringLiteral("<INPUT type=\"submit\" value=\"次へ\">\r\n</FORM>\r\n"));
    }

    QString MainMenuPage(const QString &depositBase) const {
        return Page(kTitle,
                    QStringLiteral("<DIV class=\"ttl\">IPAT　投票メニュー</DIV>\r\n"
                                   "<FORM name=\"FORM0\" method=\"POST\" action=\"pw_040_i.cgi\">\r\n")
                        + SessionFields(4, true) + QStringLiteral("<INPUT type=\"submit\" value=\"通常投票\">\r\n</FORM>\r\n")
                        + (menuServices ? ServiceForms() : QString())
                        + SiteAccountPages::DepositForm(depositActionBase.isEmpty() ? depositBase : depositActionBase,
                                                        depositPaths, DepositFields()));
    }

    QString ServiceForms() const {
        return QStringLiteral("<FORM name=\"SyoEnt\" method=\"POST\" action=\"pw_890_i.cgi\">\r\n") + SessionFields(5, true)
               + QStringLiteral("<INPUT type=\"submit\" value=\"照会\">\r\n</FORM>\r\n"
                                "<FORM name=\"FORMWin5Html\" method=\"POST\" action=\"pw_300_i.cgi\">\r\n")
               + SessionFields(6, true) + QStringLiteral("<INPUT type=\"submit\" value=\"Ｗｉｎ５\">\r\n</FORM>\r\n");
    }

    QString DepositFields() const {
        return Hidden(QStringLiteral("nbc"), QStringLiteral("nbc%1").arg(session)) + Hidden(QStringLiteral("nbf"), QStringLiteral("1"))
               + Hidden(QStringLiteral("i"), QStringLiteral("i%1").arg(session * 31)) + Hidden(QStringLiteral("mpnf"), QStringLiteral("0"));
    }

    QString BetInputPage() const {
        return Page(kTitle, QStringLiteral("<DIV class=\"ttl\">IPAT　投票入力</DIV>\r\n"
                                           "<FORM name=\"s\" method=\"POST\" action=\"pw_050_i.cgi\">\r\n")
                                + SessionFields(7, false) + QStringLiteral("</FORM>\r\n"));
    }

    // The codes posted as "01=" to "50=" (prefix "j" for WIN5), "0" entries left out.
    static QStringList PostedCodes(const httplib::Request &req, const char *prefix) {
        QStringList codes;
        for (int i = 1; i <= 50; ++i) {
            const std::string key = prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            if (!req.has_param(key.c_str()))
                continue;
            const QString v = QString::fromStdString(req.get_param_value(key.c_str()));
            if (!v.isEmpty() && v != u"0")
                codes.append(v);
        }
        return codes;
    }

    // Writes the codes as script assignments counted from zero, so the code posted as "01" comes
    // back as Nb[00]="...". The code is filled in last, so a percent sign in it is not taken for a
    // placeholder.
    static QString CodeLines(const QStringList &codes, const char *var) {
        QString s = QStringLiteral("<SCRIPT type=\"text/javascript\">\r\n<!--\r\n");
        for (qsizetype i = 0; i < codes.size(); ++i)
            s += QStringLiteral("%1[%2]=\"%3\";\r\n").arg(QLatin1String(var)).arg(i, 2, 10, QLatin1Char('0')).arg(codes.at(i));
        s += QStringLiteral("//-->\r\n</SCRIPT>\r\n");
        return s;
    }

    // The total comes from the posted codes and is only shown; nothing is booked or stored here.
    // The codes go back to the client in the script lines, and it has to post them again with the
    // total form. Runs under the mutex because it reads the session and the mode of the page.
    QString TotalPage(const QStringList &codes, bool win5, const QString &ybcd = QStringLiteral("1")) const {
        const qint64 total = SiteCharge::Total(codes).yen;
        if (win5)
            return IpatSiteWin5::TotalPage(codes, total, Uh(), G(8), ybcd, lastMode, lastDelay);
        QString s = QStringLiteral("<DIV class=\"ttl\">IPAT　合計金額入力</DIV>\r\n");
        s += CodeLines(codes, "Nb");
        s += BetTable(codes);
        s += QStringLiteral("<FORM name=\"s\" method=\"POST\" action=\"pw_070_i.cgi\">\r\n<TABLE>\r\n");
        s += QStringLiteral("<TR><TD>合計金額:%1円</TD></TR>\r\n").arg(Money(total));
        s += QStringLiteral("<TR><TH>加入者番号</TH><TD><INPUT type=\"password\" name=\"i\" value=\"\"></TD></TR>\r\n"
                            "<TR><TH>暗証番号</TH><TD><INPUT type=\"password\" name=\"p\" value=\"\"></TD></TR>\r\n"
                            "<TR><TH>P-ARS番号</TH><TD><INPUT type=\"password\" name=\"r\" value=\"\"></TD></TR>\r\n"
                            "<TR><TH>合計金額入力</TH><TD><INPUT type=\"text\" name=\"s\" value=\"\"></TD></TR>\r\n</TABLE>\r\n");
        s += Hidden(QStringLiteral("uh"), Uh()) + Hidden(QStringLiteral("g"), G(8))
             + Hidden(QStringLiteral("t"), QStringLiteral("t%1").arg(codes.size()));
        s += QStringLiteral("</FORM>\r\n");
        return Page(kTitle, s);
    }

    QString ResultPage(const QStringList &codes, bool win5, qint64 total, int receiptNo, qint64 remainCount,
                       qint64 remainAmount, const QTime &received) const {
        if (win5)
            return IpatSiteWin5::ResultPage(codes, total, receiptNo, remainCount, remainAmount, received, lastMode, lastDelay);
        // The receipt is shown with four digits and starts over after 9999: vote 10000 is shown as
        // "0000" and vote 10001 as "0001".
        const QString no = QStringLiteral("%1").arg(receiptNo % 10000, 4, 10, QLatin1Char('0'));
        QString s;
        s = QStringLiteral("<DIV class=\"ttl\">IPAT　投票結果</DIV>\r\n<TABLE>\r\n"
                           "<TR><TD>受付番号：%1</TD></TR>\r\n<TR><TD>受付時刻：%2</TD></TR>\r\n</TABLE>\r\n")
                .arg(no, received.toString(QStringLiteral("HH:mm")));
        s += CodeLines(codes, "Nb");
        s += QStringLiteral("<TABLE><TR><TD>合計 %1円</TD></TR></TABLE>\r\n").arg(Money(total));
        s += QStringLiteral("<P>お客様は残り<SPAN class=red>%1</SPAN>件、%2円まで購入可能です。</P>\r\n")
                 .arg(remainCount)
                 .arg(Money(remainAmount));
        return Page(kTitle, s);
    }

    QString InquiryMenuPage() const { return Page(kTitle, SiteAccountPages::InquiryMenuBody(SessionFields(9, false))); }
    QString BalancePage() const { return Page(kTitle, SiteAccountPages::BalanceBody(balance, balanceLayout)); }
    QString DepositPage() const {
        return Page(QStringLiteral("即PAT入金"),
                    SiteAccountPages::DepositMenuBody(Hidden(QStringLiteral("uh"), Uh())
                                                      + Hidden(QStringLiteral("nbc"), QStringLiteral("nbc%1").arg(session))));
    }
    // The deposit form's answer: the amount is added to the purchase limit.
    QString DepositDone(const httplib::Request &req) {
        const QString pin = QString::fromStdString(req.get_param_value("p"));
        bool ok = false;
        const qint64 amount = QString::fromStdString(req.get_param_value("kingaku")).toLongLong(&ok);
        if (!SessionOk(req) || pin != account.pin || !ok || amount <= 0 || amount > 10000000)
            return Page(QStringLiteral("即PAT入金"), SiteAccountPages::DepositRefusedBody());
        balance.purchaseLimit += amount;
        return Page(QStringLiteral("即PAT入金"), SiteAccountPages::DepositDoneBody(amount));
    }

    QString Win5MenuPage() const { return IpatSiteWin5::MenuPage(SessionFields(10, false)); }
    QString Win5InputPage() const { return IpatSiteWin5::InputPage(SessionFields(11, false)); }

    QString EchoPage(const httplib::Request &req) const {
        QString s = QStringLiteral("<P id=\"method\">%1</P>\r\n").arg(QString::fromStdString(req.method));
        const std::string cookie = req.get_header_value("Cookie");
        // Escaped because the cookie text comes from the client and is placed into HTML.
        s += QStringLiteral("<P id=\"cookie\">%1</P>\r\n").arg(QString::fromStdString(cookie).toHtmlEscaped());
        return Page(QStringLiteral("echo"), s);
    }

    void Routes(httplib::Server &svr, const char *scheme, const QString &depositBase);
};

// Registers the addresses on one of the two servers. The scheme pointer is kept by the handlers,
// so it must outlive the server; Start passes string literals.
void TIpatSite::Impl::Routes(httplib::Server &svr, const char *scheme, const QString &depositBase) {
    // Requests to addresses the site does not serve are recorded too.
    svr.set_error_handler([this, scheme](const httplib::Request &req, httplib::Response &res) {
        // Only 404 is recorded here. Served pages are recorded by their own handlers, and the
        // error handler also runs for their 500 and 503 answers, which would otherwise appear
        // twice.
        if (res.status == 404)
            Record(req, scheme);
    });
    // In seconds. An idle connection occupies a worker thread, so a short timeout keeps Stop from
    // waiting long for it.
    svr.set_keep_alive_timeout(2);
    auto page = [this, scheme](TIpatPage p, auto make) {
        // Common frame of the page handlers. The request is recorded before the hold, so Requests
        // shows it while its answer still waits. The mode is read after the hold, so a mode set
        // during the hold applies to that request.
        return [this, scheme, p, make](const httplib::Request &req, httplib::Response &res) {
            Record(req, scheme);
            WaitWhileHeld(p);
            const auto [mode, delay] = ModeOf(p);
            if (Apply(mode, delay, req, res))
                return;
            {
                // The builder runs entirely under the mutex, so two votes cannot be checked
                // against the same balance and then both be booked.
                std::lock_guard<std::mutex> lock(mutex);
                lastMode = mode;
                lastDelay = delay;
                make(req, res);
            }
            // By now the builder has run and the vote may be booked, but the answer has not been
            // written: the client cannot tell whether its vote was taken. Done after the lock is
            // released, as the search for the socket needs no shared state.
            if (mode == TPageMode::BookThenDrop)
                DropConnection(req);
        };
    };
    svr.Get("/", page(TIpatPage::Top, [this](const httplib::Request &, httplib::Response &res) {
        // The cookie changes with the session number; the echo page shows which cookie the client
        // sends back.
        res.set_header("Set-Cookie", "IPATSID=s" + std::to_string(session) + "q; Path=/; HttpOnly");
        Send(res, TopPage());
    }));
    svr.Get("/echo", page(TIpatPage::Echo, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, EchoPage(req));
    }));
    svr.Post("/echo", page(TIpatPage::Echo, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, EchoPage(req));
    }));
    if (QByteArray(scheme) == "http")
        return; // plain http serves the top page (and the transport's echo) only

    svr.Post("/pw_080_i.cgi", page(TIpatPage::Login1, [this](const httplib::Request &req, httplib::Response &res) {
        const bool ok = SessionOk(req) && QString::fromStdString(req.get_param_value("inetid")) == account.inetId;
        Send(res, ok ? Login1Page() : Page(kLoginTitle, QStringLiteral("<P>INET-IDが正しくありません。</P>\r\n")));
    }));
    // Does not use the common frame, because the page it answers with, notice or main menu,
    // depends on a setting, and the mode has to be looked up for that page.
    svr.Post("/pw_020_i.cgi", [this, depositBase](const httplib::Request &req, httplib::Response &res) {
        Record(req, "https");
        bool shown = false;
        {
            // Locked for this one read and released again, since ModeOf and Apply lock the mutex
            // themselves.
            std::lock_guard<std::mutex> lock(mutex);
            shown = notice;
        }
        const TIpatPage next = shown ? TIpatPage::Notice : TIpatPage::MainMenu;
        const auto [mode, delay] = ModeOf(next);
        if (Apply(mode, delay, req, res))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        const TIpatAccount &a = account;
        const auto v = [&req](const char *k) { return QString::fromStdString(req.get_param_value(k)); };
        // All five entries must match, and inetid has to be sent again. The u expected here is not
        // the session value U() but the three entries joined: subscriber number 12345678, PIN 1234
        // and P-ARS number 5678 need "1234567812345678".
        const bool ok = SessionOk(req) && v("inetid") == a.inetId && v("i") == a.subscriberNo && v("p") == a.pin
                        && v("r") == a.pars && v("u") == a.subscriberNo + a.pin + a.pars;
        if (!ok) {
            Send(res, Page(kLoginTitle, QStringLiteral("<P>加入者番号、暗証番号またはP-ARS番号に誤りがあります。</P>\r\n")));
            return;
        }
        Send(res, notice ? NoticePage() : MainMenuPage(depositBase));
    });
    svr.Post("/pw_030_i.cgi", page(TIpatPage::MainMenu, [this, depositBase](const httplib::Request &req, httplib::Response &res) {
        Send(res, SessionOk(req) ? MainMenuPage(depositBase) : SessionLost());
    }));
    svr.Post("/pw_040_i.cgi", page(TIpatPage::BetInput, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, SessionOk(req) ? BetInputPage() : SessionLost());
    }));
    svr.Post("/pw_050_i.cgi", page(TIpatPage::Total, [this](const httplib::Request &req, httplib::Response &res) {
        if (!SessionOk(req)) {
            Send(res, SessionLost());
            return;
        }
        // Sales of a race end at its post time: a page with such a bet is refused whole.
        const QStringList codes = PostedCodes(req, "");
        const int closed = ClosedBets(codes);
        if (closed > 0) {
            // If all three bets of a page are closed the answer is AllClosed; if one of the three
            // is, it is AllCancelled, and the two open bets are not taken either.
            Send(res, MessagePage(closed == codes.size() ? TPageMode::AllClosed : TPageMode::AllCancelled));
            return;
        }
        // A page the account cannot buy is refused before its total is asked for.
        if (const TPageMode refusal = Refusal(SiteCharge::Total(codes).yen); refusal != TPageMode::Normal) {
            Send(res, MessagePage(refusal));
            return;
        }
        Send(res, TotalPage(codes, false));
    }));
    // Makes the result handler for normal and WIN5 votes. The checks come first, then the modes
    // that answer without booking, then the booking, then the page. Every return before the
    // receipt is raised leaves the balance unchanged, and that order has to be kept.
    auto result = [this](bool win5) {
        return [this, win5](const httplib::Request &req, httplib::Response &res) {
            if (!SessionOk(req)) {
                Send(res, SessionLost());
                return;
            }
            QStringList codes = PostedCodes(req, win5 ? "j" : "");
            // The time shown on the result page as the time of receipt.
            const QDateTime sent = Clock::Now();
            // Post times are applied to normal votes only; WIN5 codes are not checked against
            // them, here or on the total page.
            if (!win5 && ClosedBets(codes) > 0) {
                // The total was sent after a post time: nothing of the page is bought.
                Send(res, MessagePage(TPageMode::AllCancelled));
                return;
            }
            // Shows the total page again in place of a result, as if the vote had not gone
            // through. Nothing is booked.
            if (lastMode == TPageMode::TotalAgain) {
                Send(res, TotalPage(codes, win5));
                return;
            }
            // Sends a result page with the receipt heading but no number. Nothing is booked in
            // this case either.
            if (lastMode == TPageMode::ResultUnreadable) {
                Send(res, Page(kTitle, QStringLiteral("<DIV class=\"ttl\">IPAT　投票結果</DIV>\r\n<P>受付番号</P>\r\n")));
                return;
            }
            // Keeps the first two codes. As this comes before the total, the balance is charged
            // for these two only, and the result page lists just them.
            if (lastMode == TPageMode::PartialResult)
                codes = codes.mid(0, 2);
            // Checked again as the vote is booked (another vote may have been bought since
            // the total page): a vote the account cannot buy books nothing.
            const qint64 total = SiteCharge::Total(codes).yen;
            if (const TPageMode refusal = Refusal(total); refusal != TPageMode::Normal) {
                Send(res, MessagePage(refusal));
                return;
            }
            const int no = ++receipt;
            balance.dayPurchase = CheckedAdd(balance.dayPurchase, total);
            // A vote counts as one whatever number of bets it holds. With a limit of 10000 and
            // 7000 bought before, a vote of 1200 makes the day's purchases 8200, and the page
            // reports 1800 left.
            balance.purchasableCount -= 1;
            const qint64 count = balance.purchasableCount;
            const qint64 amount = qMax<qint64>(0, balance.purchaseLimit - balance.dayPurchase);
            // Replaces the last four characters, where a normal code has its stake, with text that
            // is not hexadecimal because of the G. Done after the booking, so the total and the
            // balance still come from the real code.
            if (lastMode == TPageMode::StakeNotHex && !codes.isEmpty())
                codes.last() = codes.last().left(codes.last().size() - 4) + QStringLiteral("00G3");
            Send(res, ResultPage(codes, win5, total, no, count, amount, sent.time()));
        };
    };
    svr.Post("/pw_070_i.cgi", page(TIpatPage::Result, result(false)));
    svr.Post("/pw_890_i.cgi", page(TIpatPage::InquiryMenu, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, SessionOk(req) ? InquiryMenuPage() : SessionLost());
    }));
    svr.Post("/pw_891_i.cgi", page(TIpatPage::Balance, [this](const httplib::Request &req, httplib::Response &res) {
        if (!SessionOk(req)) {
            Send(res, SessionLost());
            return;
        }
        Send(res, BalancePage());
    }));
    // Needs no session, but it shares the modes, sequences and holds of the inquiry menu page.
    svr.Get("/pw_892_i.cgi", page(TIpatPage::InquiryMenu, [this](const httplib::Request &, httplib::Response &res) {
        Send(res, Page(kTitle, SiteAccountPages::GuideBody()));
    }));
    // Accepts jraaccount followed by any digits, so a menu with several deposit paths works
    // without further routes. Besides uh, the posted u must be that of the current session.
    svr.Post(R"(/deposit/(jraaccount\d+)/menu)", page(TIpatPage::Deposit, [this](const httplib::Request &req, httplib::Response &res) {
        const bool ok = SessionOk(req) && QString::fromStdString(req.get_param_value("u")) == U();
        Send(res, ok ? DepositPage() : SessionLost());
    }));
    // Session and PIN are checked inside DepositDone, which answers a lost session with the
    // deposit refusal and not with the session page.
    svr.Post(R"(/deposit/(jraaccount\d+)/nyukin)", page(TIpatPage::Deposit, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, DepositDone(req));
    }));
    svr.Post("/pw_300_i.cgi", page(TIpatPage::Win5Menu, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, SessionOk(req) ? Win5MenuPage() : SessionLost());
    }));
    svr.Post("/pw_310_i.cgi", page(TIpatPage::Win5Input, [this](const httplib::Request &req, httplib::Response &res) {
        Send(res, SessionOk(req) ? Win5InputPage() : SessionLost());
    }));
    svr.Post("/pw_320_i.cgi", page(TIpatPage::Win5Total, [this](const httplib::Request &req, httplib::Response &res) {
        if (!SessionOk(req)) {
            Send(res, SessionLost());
            return;
        }
        const QStringList codes = PostedCodes(req, "j");
        if (const TPageMode refusal = Refusal(SiteCharge::Total(codes).yen); refusal != TPageMode::Normal) {
            Send(res, MessagePage(refusal));
            return;
        }
        Send(res, TotalPage(codes, true, QString::fromStdString(req.get_param_value("ybcd"))));
    }));
    svr.Post("/pw_350_i.cgi", page(TIpatPage::Win5Result, result(true)));
}

TIpatSite::TIpatSite() : d(std::make_unique<Impl>()) {}

TIpatSite::~TIpatSite() { Stop(); }

// Can be called again: it stops a running site first. Account, balance, modes, session and
// recorded requests survive a restart; the certificate and the servers are made anew. On failure
// it returns false and fills error if one was given, and no server thread has been started.
bool TIpatSite::Start(const QString &caFile, int httpsPort, int httpPort, QString *error) {
    Stop();
    try {
        d->cert = std::make_unique<TSiteCertificate>();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    QString saveError;
    // Written before the servers listen, so a client that starts after this call finds the CA that
    // matches the new certificate.
    if (!AtomicSave::Write(caFile, d->cert->CaPem(), &saveError)) {
        if (error)
            *error = saveError;
        return false;
    }
    d->caFile = caFile;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Stop above has set the flag; if it stayed set, holds, delays and hangs would end at
        // once.
        d->stopping = false;
    }
    d->https = std::make_unique<httplib::SSLServer>(d->cert->ServerCert(), d->cert->ServerKey());
    d->http = std::make_unique<httplib::Server>();
    if (!d->https->is_valid()) {
        if (error)
            *error = QStringLiteral("the TLS server cannot start");
        return false;
    }
    // Port 0 asks for any free port and gives the one chosen. A fixed port gives itself, or -1 if
    // it cannot be bound.
    auto bind = [](httplib::Server &svr, int port) {
        if (port == 0)
            return svr.bind_to_any_port("127.0.0.1");
        return svr.bind_to_port("127.0.0.1", port) ? port : -1;
    };
    d->httpsPort = bind(*d->https, httpsPort);
    d->httpPort = bind(*d->http, httpPort);
    if (d->httpsPort <= 0 || d->httpPort <= 0) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1");
        return false;
    }
    // Has to come after the ports are bound: DepositBaseUrl contains the HTTPS port, and the
    // routes keep the resulting text.
    d->Routes(*d->https, "https", DepositBaseUrl());
    d->Routes(*d->http, "http", DepositBaseUrl());
    d->httpsThread = std::thread([this] { d->https->listen_after_bind(); });
    d->httpThread = std::thread([this] { d->http->listen_after_bind(); });
    // The server ignores stop() until its accept loop runs: wait for both loops.
    for (int i = 0; i < 5000 && !(d->https->is_running() && d->http->is_running()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Safe to repeat, and also works before the first Start, when there are no servers or threads yet.
// The destructor relies on it, since destroying a std::thread that is still joinable would end the
// process.
void TIpatSite::Stop() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Set and signalled before the servers are stopped: a server thread ends only after its
        // workers have, and a worker in a hold or a hang returns only when it sees this flag.
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->https)
        d->https->stop();
    if (d->http)
        d->http->stop();
    if (d->httpsThread.joinable())
        d->httpsThread.join();
    if (d->httpThread.joinable())
        d->httpThread.join();
    // Released only after the joins, because the threads run inside these objects.
    d->https.reset();
    d->http.reset();
    d->cert.reset();
}

// The ports are written by Start without the lock, so read them and the addresses below after
// Start has returned. Before the first Start they are 0.
int TIpatSite::HttpsPort() const { return d->httpsPort; }
int TIpatSite::HttpPort() const { return d->httpPort; }
QString TIpatSite::CaFile() const { return d->caFile; }
QString TIpatSite::HttpBaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(d->httpPort); }
QString TIpatSite::HttpsBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(d->httpsPort); }
QString TIpatSite::DepositBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1/deposit/").arg(d->httpsPort); }

// Takes effect with the next request that is checked; a session already open is not ended.
void TIpatSite::SetAccount(const TIpatAccount &account) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->account = account;
}

TIpatAccount TIpatSite::Account() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->account;
}

// Stays in force for every request to the page until it is replaced or ResetPageModes is called.
// The delay matters only for modes that use one.
void TIpatSite::SetPageMode(TIpatPage page, TPageMode mode, int delayMs) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->modes[page] = {mode, delayMs};
}

// Replaces what is left of an earlier sequence for the page. An empty list ends it, and the mode
// from SetPageMode applies again.
void TIpatSite::SetPageModeSequence(TIpatPage page, const QList<TPageMode> &modes) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->sequences[page] = modes;
}

// Ending a hold wakes all waiting handlers; those whose page is still held go back to waiting. The
// signal is sent after the lock is released, so they do not wake only to wait for the mutex.
void TIpatSite::HoldPage(TIpatPage page, bool on) {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (on)
            d->held.insert(page);
        else
            d->held.erase(page);
    }
    d->wake.notify_all();
}

// Clears fixed modes and sequences but not holds; a held page has to be released with HoldPage.
void TIpatSite::ResetPageModes() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->modes.clear();
    d->sequences.clear();
}

void TIpatSite::SetNoticeShown(bool on) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->notice = on;
}

void TIpatSite::SetMenuServices(bool on) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->menuServices = on;
}

// Forms sent earlier still carry the old uh and are turned away from now on. A fresh login works
// at once, because the top page is built with the new number.
void TIpatSite::ExpireSession() {
    std::lock_guard<std::mutex> lock(d->mutex);
    ++d->session;
}

// Replaces the whole balance, including the day's purchases and the count of votes that bookings
// have changed since the last call.
void TIpatSite::SetBalance(const TIpatBalance &balance) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->balance = balance;
}

void TIpatSite::SetBalanceLayout(TBalanceLayout layout) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->balanceLayout = layout;
}

void TIpatSite::SetRaceFolder(const QString &jvlinkRoot) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->postTimes = TPostTimes(jvlinkRoot);
}

// An empty actionBase makes the form use the site's own deposit address. The site itself answers
// only deposit paths made of jraaccount and digits.
void TIpatSite::SetDepositMenu(const QStringList &paths, const QString &actionBase) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->depositPaths = paths;
    d->depositActionBase = actionBase;
}

// A copy that includes the votes booked and the deposits made so far.
TIpatBalance TIpatSite::Balance() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->balance;
}

// Returns a copy taken under the lock, so the caller can go through it while further requests
// arrive.
QList<TIpatRequest> TIpatSite::Requests() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

void TIpatSite::ClearRequests() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requests.clear();
}

QList<TIpatRequest> TIpatSite::RequestsTo(const QByteArray &path) const {
    QList<TIpatRequest> out;
    // Takes its copy through Requests and must not lock the mutex itself. The path is compared
    // exactly and without the query, so "/echo" also finds requests sent as "/echo?x=1".
    for (const TIpatRequest &r : Requests())
        if (r.path == path)
            out.append(r);
    return out;
}
