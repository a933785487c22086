#pragma once
// The bridge's tests against the stand-in site: a throw-away data folder whose tolva.ini
// points at the site on 127.0.0.1, a fixed clock, bet records built field by field, and
// confirmation windows run for real (their modal loop) with an optional script.
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/ClassTolvaSettings.h"
#include "tools/ipat-site/IpatSite.h"

class QDialog;
class TfrmBrowse;

namespace TestSupport {

class TTempHome;

// A 72-character bet record for a race of the given date (month and day of the record).
QString BetRecord(int course, int race, int stake, const QString &mmdd = QStringLiteral("1219"), int firstHorse = 1);
QStringList BetRecords(int count, const QString &mmdd = QStringLiteral("1219"));

// The bridge's settings that point at the site: its three base addresses and its
// certificate authority (the time-out stays the default).
TTolvaSettings SiteSettings(const TIpatSite &site);

class TBridgeSite {
public:
    // Starts the site, writes tolva.ini (TimeoutSec given) and fixes the clock.
    explicit TBridgeSite(int timeoutSec = 30, const QDateTime &now = QDateTime(QDate(2026, 12, 19), QTime(10, 0)));
    ~TBridgeSite();

    bool IsValid() const { return valid_; }
    TIpatSite &Site() { return site_; }
    QString AppDir() const;
    // Confirmation windows run their loop; onShown (optional) runs once when the total
    // amount is shown. Each window is closed after 60 s at the latest.
    // onOpen (optional) runs once, 100 ms after the window opened.
    void RunWindows(std::function<void(TfrmBrowse &)> onShown = nullptr, std::function<void(TfrmBrowse &)> onOpen = nullptr);
    int WindowsShown() const { return windows_; }
    // Every message box answered by the next answer of the list (then No).
    void AnswerMessages(const QList<int> &answers);
    QStringList Questions() const { return questions_; }
    // All text the bridge wrote below the data folder (run logs, cache, vote logs).
    QByteArray AllFiles(const QString &subFolder = QString()) const;

private:
    std::unique_ptr<TTempHome> home_;
    TIpatSite site_;
    bool valid_ = false;
    int windows_ = 0;
    QList<int> answers_;
    QStringList questions_;
};

} // namespace TestSupport
