#pragma once
// The program's single main window: the desk with the milestone list, the race list and the
// race card, the message area and the clock, and the MDI area in which the bet navigator
// and the betting history open. Its creation runs the program's start-up and its
// destruction the shut-down (TStartup); the window itself only builds controls and wires
// them.
#include <QMainWindow>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "desk/app/ClassStartup.h"

class QAction;
class QCheckBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TBusyGuard;
class QTimer;
class QToolBar;
class QWidget;
class TAdvGrid;
class TMemoryListFrame;
class TRaceListFrame;
class TRaceCardFrame;
class TRace;
class TRecordStore;

class TfrmMain : public QMainWindow, private TStartupHost {
    Q_OBJECT
public:
    // Builds the window and runs the start-up. An exception of a start-up step ends the
    // start-up at that step and goes to the exception handler; the window opens all the same.
    explicit TfrmMain(QWidget *parent = nullptr);
    // The shut-down.
    ~TfrmMain() override;

    // The record files the window holds open (RA, SE, KS, CH, NK, NC); every record-file
    // access of the program goes through them.
    TRecordStore *Store() const;
    // The start-up's date "yyyymmdd"; it names the milestone archive.
    QString StartDate() const;
    // The race of the card on show; the bet navigator reads it.
    TRace *Race() const { return FRace.get(); }

    // The latest-data import of both services (JRA when usable; local racing when usable
    // and before 22:00). Also run by the refresh.
    void ImportLatestRaceData();
    // Enables the menu items of the installed data components (and, while the program is
    // busy, keeps every command that reaches a data component disabled).
    void SetLinkMenuEnabled();
    // Writes the clock text for the current moment.
    void ShowTodayLabel();
    // The application's exception handler: a beep and the message as a log line.
    void evtMainException(const QString &message);

    // The milestone list: fill it and the message area; archive it at shut-down.
    void ShowMemoryList();
    void SaveMemoryList();

    // Controls (object names as the window's designer gave them).
    QMdiArea *mdiMain = nullptr;
    QToolBar *toolbarMain = nullptr;
    QWidget *pnlTop = nullptr;
    QPlainTextEdit *memMain = nullptr;
    QPushButton *btnDispLatestInfo = nullptr;
    QLabel *lblToday = nullptr;
    QLabel *lblClockFixed = nullptr; // under the clock while the clock is fixed
    QWidget *pnlMain = nullptr;
    QWidget *pnlMainMemory = nullptr;
    TAdvGrid *grdMemoryList = nullptr;
    QWidget *pnlMainRaceList = nullptr;
    QWidget *pnlMainRaceListTop = nullptr;
    TAdvGrid *grdRaceList = nullptr;
    QWidget *pnlDenmaTop = nullptr;
    QWidget *pnlMainRight = nullptr;
    QWidget *pnlDenmaMiddle = nullptr;
    TAdvGrid *grdDenmaMain = nullptr;
    QWidget *pnlBottom = nullptr;
    QCheckBox *chkAllRaceList = nullptr;
    QStatusBar *stbMain = nullptr;
    QLabel *lblStatusMessage = nullptr;
    QTimer *timMain = nullptr;

    // Actions and menu items.
    QObject *aclMain = nullptr;
    QAction *actJvLinkProperties = nullptr;
    QAction *actNvLinkProperties = nullptr;
    QAction *actIpatNinshoCodeShow = nullptr;
    QAction *actRakutenNinshoCodeShow = nullptr;
    QAction *actSokuPatNyukin = nullptr;
    QAction *actRakutenNyukin = nullptr;
    QAction *actTerminate = nullptr;
    QAction *actOptionSettingShow = nullptr;
    QAction *actShushiKanriShow = nullptr;
    QAction *actAboutShow = nullptr;
    QAction *actBroadcastConfigChange = nullptr;
    QAction *actWebJRA = nullptr;
    QAction *actWebJRAVAN = nullptr;
    QAction *actWebNAR = nullptr;
    QAction *actWebNARVAN = nullptr;
    QAction *actWebSupport = nullptr;
    QAction *mnuJvLinkProperties = nullptr;
    QAction *mnuNvLinkProperties = nullptr;
    QAction *mnuIpatNinshoCode = nullptr;
    QAction *mnuRakutenNinshoCode = nullptr;
    QAction *mnuSokupatNyukin = nullptr;
    QAction *mnuRakutenNyukin = nullptr;
    QAction *mnuTerminate = nullptr;
    QAction *mnuAbout = nullptr;

signals:
    // The window was closed (by the user, the exit command or a termination signal).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public slots:
    // The refresh: imports the latest data again and rebuilds the milestone list. Whatever
    // fails, the button is enabled and the milestone list shown again.
    void btnDispLatestInfoClick();

private slots:
    void timMainTimer();

private:
    void BuildActions();
    void BuildMenu();
    void BuildToolBar();
    void BuildDesk();
    // The milestone list and the race list on their controls.
    void BuildLists();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    // A command's trace entry, written before it acts.
    void TraceCommand(const QString &text);
    // Runs a command: its trace entry (when it has one), then its work; an exception ends
    // in the exception handler and the program goes on.
    void RunCommand(const QString &trace, const std::function<void()> &work);
    // The commands.
    void actJvLinkPropertiesExecute();
    void actNvLinkPropertiesExecute();
    void actIpatNinshoCodeShowExecute();
    void actRakutenNinshoCodeShowExecute();
    void actSokuPatNyukinExecute();
    void actRakutenNyukinExecute();
    void actOptionSettingShowExecute();
    void actShushiKanriShowExecute();
    void actAboutShowExecute();
    // Opens the address of a web-address setting (key: the setting's name for the log).
    void OpenWebAddress(const QString &key, const QString &setting);
    // True while a data component works, the window refreshes or the navigator votes.
    bool ProgramBusy() const;
    // Applies the installed components and the busy state to the commands.
    void ApplyCommandState();
    void ProgramBusyChanged(bool busy);
    // Another program holds a shared folder this one waits for: said in the status bar,
    // the window painted meanwhile with the user's input held.
    void ShowLockWait(const QString &folder, qint64 waitedMs, bool done);
    // Creates the JRA import window (hidden) when it does not exist.
    void EnsureJVLink();
    // Creates the local-racing import window (hidden) when it does not exist.
    void EnsureNVLink();

    // TStartupHost
    void SetTodayLabel(const QString &text) override;
    void ProcessMessages() override;
    void ShowProgress(bool localRacingGroup) override;
    void FreeProgress() override;
    void CreateRace() override;
    void HideRaceListAndCard() override;
    void StartClock() override;
    void CloseChildWindows() override;
    bool IsMaximized() const override;
    QRect Bounds() const override;
    void ReportException(const QString &message) override;
    bool CreateComponent(const QString &progId) override;
    void CheckJVOpen() override;
    void CheckNVOpen() override;
    void ImportJVLatest() override;
    void ImportNVLatest() override;
    bool HasJVLink() const override;
    void FreeJVLink() override;
    bool HasNVLink() const override;
    void RakutenLogout() override;
    void FreeNVLink() override;

    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TRace> FRace; // freed before the record files it reads
    bool FShownOnce = false;
    bool FLinkMenuChecked = false; // the environment check has set the menu
    bool FRefreshing = false;
    // Controls of other windows that the busy state disabled (enabled again after it).
    QList<QPointer<QWidget>> FBusyDisabled;
    std::unique_ptr<TBusyGuard> FLockWaitBusy;
    TRaceListFrame *FRaceListFrame = nullptr;     // child of the window
    TMemoryListFrame *FMemoryListFrame = nullptr; // child of the window
    TRaceCardFrame *FRaceCardFrame = nullptr;     // child of the window
};

extern TfrmMain *frmMain;
