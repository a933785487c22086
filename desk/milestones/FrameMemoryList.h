#pragma once
// The main window's milestone list: fills grdMemoryList with today's birthdays and
// milestones (texts from UnitMemoryList), writes the message area, answers clicks (the
// person's races in the race list; the bird opens the tweet-intent page) and archives the
// list at shut-down. The main window builds the controls; this frame wires and fills them.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>

#include "desk/milestones/FrameRaceList.h"
#include "desk/milestones/UnitMemoryList.h"

class TMemoryListFrame : public QObject {
    Q_OBJECT
public:
    using StartDateGetter = std::function<QString()>;

    // startDate: "yyyymmdd" of the start-up; it names the archive.
    TMemoryListFrame(const TMainListControls &controls, TRaceListFrame &raceList, StartDateGetter startDate,
                     QObject *parent = nullptr);

    // Column widths and headers.
    void InitMemoryListGrid();
    // Fills the list from the milestone object and writes the message area; shows the
    // list and enables the refresh button again in every case.
    void ShowMemoryList();
    // The archive of the list's rows (nothing for an empty list). Throws
    // std::runtime_error when the file cannot be written.
    void SaveMemoryList();

    // The data rows as the grid holds them (columns 0, 1 and 3).
    QList<TMemoryListRow> Rows() const;

    // The bird picture: AppDir/Data/tweet.bmp, our own picture written there when missing.
    static QString TweetPicturePath();
    // Writes the program's bird picture to path when no file is there; false when it
    // cannot be written.
    static bool InstallTweetPicture(const QString &path);
    // The bird as the program draws it.
    static QImage DrawTweetPicture();

    // How long the list stays disabled after opening the tweet page (milliseconds).
    void SetTweetWait(int msec) { FTweetWaitMSec = msec; }

public slots:
    void grdMemoryListClickCell(int col, int row);

private:
    // The tweet picture, or a null pixmap when it cannot be loaded.
    QPixmap LoadTweetPicture() const;
    void HideBetControls();
    void OpenTweetPage(int row);

    TMainListControls FControls;
    TRaceListFrame &FRaceList;
    StartDateGetter FStartDate;
    int FTweetWaitMSec = 3000;
};
