// ipat-site: serves the stand-in IPAT site on 127.0.0.1 until it is stopped, and writes
// the bridge's settings file so that the bridge in that data folder uses it. With --jvlink
// (the JV-Link stand-in's folder) it stops selling a race at the post time of its race
// record, against the program's clock ($HANAREI_NOW or now). With --result-delay-ms it
// holds every result page that long before it books the page and answers (a page in
// flight, to try what another program does meanwhile).
//   ipat-site [--port N] [--http-port N] [--ca FILE] [--ini FILE] [--jvlink DIR] [--result-delay-ms N]
#include "platform/IniFile.h"
#include "tools/ipat-site/IpatSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {
int gSignalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int port = 0;
    int httpPort = 0;
    QString ca = QDir::current().absoluteFilePath(QStringLiteral("ipat-site-ca.pem"));
    QString ini;
    QString jvlink;
    int resultDelayMs = 0;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args.at(i);
        const QString &v = args.at(i + 1);
        if (k == u"--port")
            port = v.toInt();
        else if (k == u"--http-port")
            httpPort = v.toInt();
        else if (k == u"--ca")
            ca = QDir::current().absoluteFilePath(v);
        else if (k == u"--ini")
            ini = QDir::current().absoluteFilePath(v);
        else if (k == u"--jvlink")
            jvlink = QDir::current().absoluteFilePath(v);
        else if (k == u"--result-delay-ms")
            resultDelayMs = v.toInt();
    }
    QTextStream err(stderr);
    TIpatSite site;
    site.SetRaceFolder(jvlink);
    if (resultDelayMs > 0) {
        site.SetPageMode(TIpatPage::Result, TPageMode::Delay, resultDelayMs);
        site.SetPageMode(TIpatPage::Win5Result, TPageMode::Delay, resultDelayMs);
    }
    QString error;
    if (!site.Start(ca, port, httpPort, &error)) {
        err << "ipat-site: " << error << "\n";
        return 1;
    }
    if (!ini.isEmpty()) {
        TIniFile file(ini);
        file.Load();
        file.WriteString(QStringLiteral("Site"), QStringLiteral("IpatHttpBaseUrl"), site.HttpBaseUrl());
        file.WriteString(QStringLiteral("Site"), QStringLiteral("IpatHttpsBaseUrl"), site.HttpsBaseUrl());
        file.WriteString(QStringLiteral("Site"), QStringLiteral("DepositHttpsBaseUrl"), site.DepositBaseUrl());
        file.WriteString(QStringLiteral("Site"), QStringLiteral("CaFile"), ca);
        if (!file.Save(&error)) {
            err << "ipat-site: " << error << "\n";
            return 1;
        }
    }
    const TIpatAccount a = site.Account();
    QTextStream out(stdout);
    out << "IPAT site on " << site.HttpsBaseUrl() << " (top page " << site.HttpBaseUrl() << ")\n"
        << "certificate authority: " << ca << "\n"
        << "INET-ID " << a.inetId << ", subscriber number " << a.subscriberNo
        << " (the PIN and P-ARS number are set in the program)\n";
    out.flush();

    if (::pipe(gSignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        auto *n = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    const int rc = app.exec();
    site.Stop();
    return rc;
}
