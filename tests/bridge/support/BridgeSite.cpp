/*
 * Gives a bridge test its whole surroundings: a temporary home, a running site, saved settings, a
 * fixed clock and scripted dialogs. The constructor sets these up in order and sets valid_ only
 * when the settings were saved, so a test should check IsValid first. Clock and dialog handlers
 * are global state; the destructor puts them back, and two of these objects must not overlap.
 */
#include "tests/bridge/support/BridgeSite.h"

#include "bridge/ClassTolvaSettings.h"
#include "bridge/FormBrowse.h"
#include "platform/Clock.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QTimer>

namespace TestSupport {

// The fields add up to 72: 1 + 4 (mmdd) + 2 (course) + 2 (race) + 2 + 54 (flags) + 5 (stake) + 2.
// Padding fills short numbers but never cuts long ones, so a stake of 100000 would make the record
// 73 long.
QString BetRecord(int course, int race, int stake, const QString &mmdd, int firstHorse) {
    QString flags(54, QLatin1Char('0'));
    // Clamped to the first 18 flags: horse 20 sets index 17, horse 0 sets index 0.
    flags[qBound(1, firstHorse, 18) - 1] = QLatin1Char('1');
    return QStringLiteral("1") + mmdd + QStringLiteral("%1").arg(course, 2, 10, QLatin1Char('0'))
           + QStringLiteral("%1").arg(race, 2, 10, QLatin1Char('0')) + QStringLiteral("01") + flags
           + QStringLiteral("%1").arg(stake, 5, 10, QLatin1Char('0')) + QStringLiteral("00");
}

QStringList BetRecords(int count, const QString &mmdd) {
    QStringList out;
    // Race, stake and horse cycle at different lengths, so records repeat only after 36. For i =
    // 12 they are race 1, stake 4 and horse 13.
    for (int i = 0; i < count; ++i)
        out.append(BetRecord(5, 1 + i % 12, 1 + i % 9, mmdd, 1 + i % 18));
    return out;
}

TTolvaSettings SiteSettings(const TIpatSite &site) {
    TTolvaSettings s;
    s.IpatHttpBaseUrl = site.HttpBaseUrl();
    s.IpatHttpsBaseUrl = site.HttpsBaseUrl();
    s.DepositHttpsBaseUrl = site.DepositBaseUrl();
    s.CaFile = site.CaFile();
    return s;
}

TBridgeSite::TBridgeSite(int timeoutSec, const QDateTime &now) : home_(std::make_unique<TTempHome>()) {
    Clock::SetNow(now);
    QString error;
    if (!home_->IsValid() || !site_.Start(home_->AppDir() + QStringLiteral("/site-ca.pem"), 0, 0, &error))
        return;
    TTolvaSettings s = SiteSettings(site_);
    s.TimeoutSec = timeoutSec;
    valid_ = s.Save(TTolvaSettings::DefaultFileName());
    // The handler captures this, so it must be replaced before the object dies.
    Dialogs::SetMessageHandler([this](const Dialogs::MessageRequest &r) {
        questions_.append(r.text);
        if (answers_.isEmpty())
            return QMessageBox::No;
        return static_cast<QMessageBox::StandardButton>(answers_.takeFirst());
    });
}

TBridgeSite::~TBridgeSite() {
    site_.Stop();
    Clock::SetNow(QDateTime());
    InstallDefaultDialogHandlers();
}

QString TBridgeSite::AppDir() const { return home_->AppDir(); }

void TBridgeSite::AnswerMessages(const QList<int> &answers) { answers_ = answers; }

void TBridgeSite::RunWindows(std::function<void(TfrmBrowse &)> onShown, std::function<void(TfrmBrowse &)> onOpen) {
    Dialogs::SetModalHandler([this, onShown, onOpen](QDialog *dialog) {
        ++windows_;
        auto *w = qobject_cast<TfrmBrowse *>(dialog);
        if (w && onOpen)
            QTimer::singleShot(100, dialog, [w, onOpen] { onOpen(*w); });
        // Lives on this stack frame, as does fired; both outlast the loop run by exec below, and
        // the timer's end drops the connection.
        QTimer watch;
        bool fired = false;
        if (w && onShown) {
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, dialog, [w, onShown, &fired, &watch] {
                auto *grp = w->findChild<QGroupBox *>(QStringLiteral("grpTohyo"));
                // isHidden looks at the group's own hide flag, not at whether its parents are
                // visible. Waiting for an enabled window as well keeps the script from acting too
                // early.
                if (!fired && grp && !grp->isHidden() && w->isEnabled()) {
                    fired = true;
                    watch.stop();
                    onShown(*w);
                }
            });
            watch.start();
        }
        // The dialog is the timer's context, so a dialog destroyed earlier cancels this call.
        QTimer::singleShot(60000, dialog, [dialog] { dialog->done(0); });
        return dialog->exec();
    });
}

QByteArray TBridgeSite::AllFiles(const QString &subFolder) const {
    QByteArray all;
    QDirIterator it(subFolder.isEmpty() ? AppDir() : AppDir() + QLatin1Char('/') + subFolder, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The fixture's own certificate and settings files are not output of the code under test.
        if (path.endsWith(QStringLiteral(".pem")) || path.endsWith(QStringLiteral("tolva.ini")))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace TestSupport
