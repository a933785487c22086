#pragma once
// The program's start-up and shut-down, step by step, apart from the main window's widgets.
// The start-up creates the settings, the error log and the milestone object, clears the
// previous run's files, checks which data components are usable, opens the record files
// for the life of the window, imports the day's data and fills the milestone list. The
// shut-down archives the list, closes the record files, purges old files and saves the
// settings. Everything outside these sequences (widgets, data-component windows) is
// reached through TStartupHost, so the order can be checked against a recording fake.
#include <QRect>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class TRecordStore;

class TStartupHost {
public:
    virtual ~TStartupHost() = default;

    // The main window.
    virtual void SetTodayLabel(const QString &text) = 0;
    virtual void ProcessMessages() = 0;
    // Creates the progress window and shows it painted; its local-racing group only when asked.
    virtual void ShowProgress(bool localRacingGroup) = 0;
    // Frees the progress window when it exists.
    virtual void FreeProgress() = 0;
    virtual void CreateRace() = 0;
    virtual void HideRaceListAndCard() = 0;
    virtual void ShowMemoryList() = 0;
    virtual void SaveMemoryList() = 0;
    virtual void SetLinkMenuEnabled() = 0;
    virtual void StartClock() = 0;
    virtual void CloseChildWindows() = 0;
    virtual bool IsMaximized() const = 0;
    // Left, top, width and height as the next start applies them.
    virtual QRect Bounds() const = 0;
    // An exception that a step did not handle: reported as the application's handler
    // does (a beep and a log line).
    virtual void ReportException(const QString &message) = 0;

    // The data components. CreateComponent answers whether the automation object of the
    // ProgID could be created (it is released at once).
    virtual bool CreateComponent(const QString &progId) = 0;
    // These create frmJVLink / frmNVLink when missing.
    virtual void CheckJVOpen() = 0;
    virtual void CheckNVOpen() = 0;
    virtual void ImportJVLatest() = 0;
    virtual void ImportNVLatest() = 0;
    virtual bool HasJVLink() const = 0;
    virtual void FreeJVLink() = 0;
    virtual bool HasNVLink() const = 0;
    virtual void RakutenLogout() = 0;
    virtual void FreeNVLink() = 0;
};

class TStartup {
public:
    explicit TStartup(TStartupHost &host);
    ~TStartup();
    TStartup(const TStartup &) = delete;
    TStartup &operator=(const TStartup &) = delete;

    // The whole start-up. An exception ends it at its step and propagates to the caller;
    // the progress window is freed first, so it is never left standing on top. A
    // termination request (platform/Termination) ends it early, after the step in work
    // (a download wait and an import end at their next poll), with a log line; the caller
    // then runs the shut-down.
    void RunStartup();
    // The whole shut-down. Each step runs even when an earlier one failed (the failure is
    // reported through the host); the error log is freed after the last step that can
    // write to it, the settings object last.
    void RunShutdown();

    // Start-up parts, also used by the refresh.
    void CheckEnvironment();
    void CheckPaidData();
    void ImportLatestRaceData();
    void OpenDatStreams();
    void CloseDatStreams();
    // DbDir + type + ".DAT".
    static QString GetDatPath(const QString &type);
    // The message text of a caught exception.
    static QString ExceptionMessage(std::exception_ptr error);

    // "yyyymmdd" of the start-up; it names the milestone archive.
    const QString &StartDate() const { return FStartDate; }
    // The record files; they exist from the creation of the settings on and are open
    // from the start-up's import to the shut-down.
    TRecordStore *Store() const { return FStore.get(); }

private:
    void Log(const QString &text);
    void SaveLog();
    // True (after a log line, the log saved and the progress window freed) when the
    // program is asked to end.
    bool EndRequested();
    // Runs one shut-down step, reporting an exception instead of passing it on.
    bool Step(const std::function<void()> &step);

    TStartupHost &FHost;
    QString FStartDate;
    std::unique_ptr<TRecordStore> FStore;
};
