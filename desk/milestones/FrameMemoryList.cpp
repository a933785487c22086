/*
 * Fills the milestone grid from the milestone object, reacts to clicks on its rows and hands the
 * rows over for archiving. The grid itself is the only store of the rows: ShowMemoryList writes
 * text, person key and tweet text into its cells, and both the click handler and the archive read
 * them back from there. A click passes the row's key to the race list and, on the bird column,
 * also opens the tweet page. The grid is disabled while a click is handled, so clicks cannot
 * overlap. Errors while filling are logged, and errors in a click go to the reportException
 * callback.
 */
#include "desk/milestones/FrameMemoryList.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QUrl>
#include <stdexcept>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/app/ClassStartup.h"
#include "desk/common/UnitOlePictures.h"
#include "desk/common/UnitOpenAddress.h"
#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/Wait.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"

namespace {

// The text columns below must stay in step between ShowMemoryList, which writes them, and Rows,
// which reads them back. The bird has its own column, MemoryList::kTweetCol.
constexpr int kColumns = 4;
constexpr int kTextCol = 0;
constexpr int kKeyCol = 1;
constexpr int kTweetTextCol = 3;
constexpr int kPictureMargin = 3;

// Object names, not pointers: HideBetControls looks them up at each click, so they must match the
// names given to the widgets.
const char *const kBetControls[] = {"cboKakeshiki", "cboHoshiki", "edtTensu", "btnTohyo", "btnSeiseki"};

QFont PixelFont(const QString &family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Used for both the bird picture and the archive, so the two follow the same folder. The
// configured folder wins; the platform's default serves when there is no configuration or its
// folder is empty.
QString AppDir() { return Config && !Config->AppDir.isEmpty() ? Config->AppDir : AppPaths::AppDir(); }

} // namespace

// Needs a valid grdMemoryList, which is used without a check, while several other controls may be
// null. The race list is kept by reference and must outlive this frame.
TMemoryListFrame::TMemoryListFrame(const TMainListControls &controls, TRaceListFrame &raceList,
                                   StartDateGetter startDate, QObject *parent)
    : QObject(parent), FControls(controls), FRaceList(raceList), FStartDate(std::move(startDate)) {
    setObjectName(QStringLiteral("frmMemoryList"));
    TAdvGrid *grid = FControls.grdMemoryList;
    // The column count is set before InitMemoryListGrid, which addresses all four columns.
    grid->SetColCount(kColumns);
    grid->SetRowCount(1);
    grid->SetFixedCols(0);
    grid->SetRowSelect(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 13));
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, Qt::black);
    grid->setPalette(palette);
    grid->SetFixedFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 13, true));
    grid->SetDefaultRowHeight(19);
    grid->SetHeaderAlignment(Qt::AlignCenter);
    InitMemoryListGrid();
    connect(grid, &TAdvGrid::cellClicked, this, &TMemoryListFrame::grdMemoryListClickCell);
}

// Writes widths and header texts only, so it can be repeated; ShowMemoryList runs it again after
// clearing the grid.
void TMemoryListFrame::InitMemoryListGrid() {
    TAdvGrid *grid = FControls.grdMemoryList;
    for (int col = 0; col < kColumns; ++col) {
        grid->SetColWidth(col, MemoryList::ColumnWidth(col));
        grid->SetCell(col, 0, MemoryList::HeaderText(col));
    }
}

// ---- The bird picture --------------------------------------------------------------------

QString TMemoryListFrame::TweetPicturePath() { return AppDir() + QStringLiteral("/Data/tweet.bmp"); }

QImage TMemoryListFrame::DrawTweetPicture() {
    // A small sky-blue bird facing right, on white.
    QImage image(40, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(29, 161, 242);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(QRectF(7, 11, 24, 16));  // body
    p.drawEllipse(QRectF(21, 5, 12, 12));  // head
    QPainterPath tail;
    tail.moveTo(9, 18);
    tail.lineTo(2, 12);
    tail.lineTo(5, 22);
    tail.closeSubpath();
    p.drawPath(tail);
    QPainterPath beak;
    beak.moveTo(32, 9);
    beak.lineTo(38, 11);
    beak.lineTo(32, 13);
    beak.closeSubpath();
    p.setBrush(QColor(250, 180, 30));
    p.drawPath(beak);
    // Wing and eye are drawn last because later shapes cover earlier ones; before the body and
    // head they would vanish beneath them.
    p.setBrush(QColor(120, 200, 250)); // wing
    p.drawEllipse(QRectF(12, 15, 12, 7));
    p.setBrush(Qt::white); // eye
    p.drawEllipse(QRectF(27, 8, 3, 3));
    // Ends painting while the image is still local, so no active painter is attached to the image
    // that is returned.
    p.end();
    return image;
}

bool TMemoryListFrame::InstallTweetPicture(const QString &path) {
    // An existing file is kept whatever it contains, so a different picture placed there stays in
    // use.
    if (QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so a failed encoding never touches the target file.
    if (!DrawTweetPicture().save(&buffer, "BMP"))
        return false;
    return AtomicSave::Write(path, bytes);
}

QPixmap TMemoryListFrame::LoadTweetPicture() const {
    const QString path = TweetPicturePath();
    // The result is not needed: if the file could not be written, the load below fails and gives
    // the null pixmap.
    InstallTweetPicture(path);
    TOleBITMAP picture;
    if (!picture.LoadFromFile(path))
        return QPixmap();
    return QPixmap::fromImage(picture.Image());
}

// ---- Filling -----------------------------------------------------------------------------

void TMemoryListFrame::ShowMemoryList() {
    TAdvGrid *grid = FControls.grdMemoryList;
    // The list is shown and the refresh button enabled again whatever happens below: a
    // failed fill must not leave the program without its refresh.
    const auto finish = qScopeGuard([this] {
        FControls.pnlMainMemory->show();
        if (FControls.btnDispLatestInfo)
            FControls.btnDispLatestInfo->setEnabled(true);
    });
    try {
        grid->BeginUpdate();
        // Declared inside the try block, so EndUpdate runs before the handler below logs anything,
        // and each BeginUpdate gets its match even when filling throws.
        const auto endUpdate = qScopeGuard([grid] { grid->EndUpdate(); });
        grid->ClearAll();
        InitMemoryListGrid();
        // Without a milestone object the list is simply empty; the message below is still written.
        const QList<TMemoryListRow> rows =
            Congratulations ? MemoryList::BuildRows(*Congratulations, Clock::Today()) : QList<TMemoryListRow>();
        // One row more than the data, for the header: three entries need four rows, and entry i
        // goes to row i + 1.
        grid->SetRowCount(1 + static_cast<int>(rows.size()));
        // A missing or unreadable picture leaves the bird cells empty.
        const QPixmap bird = LoadTweetPicture();
        for (int i = 0; i < rows.size(); ++i) {
            const int row = i + 1;
            grid->SetCell(kTextCol, row, rows.at(i).Text);
            grid->SetCell(kKeyCol, row, rows.at(i).Key);
            grid->SetCell(kTweetTextCol, row, rows.at(i).TweetText);
            if (!bird.isNull())
                grid->AddPicture(MemoryList::kTweetCol, row, bird, TAdvPictureFit::Shrink, kPictureMargin,
                                 Qt::AlignHCenter | Qt::AlignVCenter);
        }
        // Puts the selection on the header row, so no person appears picked after a refill.
        grid->SelectRow(0);

        TRecordStore *store = FRaceList.Store();
        // The order of the tests matters: RA() is reached only once a store and its race file are
        // known to exist.
        const bool raceFileEmpty = !store || !store->File("RA") || store->RA().Count() == 0;
        SetMemoText(FControls.memMain,
                    MemoryList::ListMessage(Config ? Config->ExplainTypeItemIndex : 0, !rows.isEmpty(), raceFileEmpty,
                                            Clock::Now().time(), Config && Config->NVDataUsable));
    } catch (...) {
        // The exception ends here, so callers do not learn of a failed fill except through the
        // log.
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("記念リスト表示"),
                                 TStartup::ExceptionMessage(std::current_exception()), QString());
    }
}

// Starts at row 1 to skip the header. The bird column is left out, as it holds a picture and no
// text.
QList<TMemoryListRow> TMemoryListFrame::Rows() const {
    const TAdvGrid *grid = FControls.grdMemoryList;
    QList<TMemoryListRow> rows;
    for (int row = 1; row < grid->RowCount(); ++row)
        rows.append({grid->Cell(kTextCol, row), grid->Cell(kKeyCol, row), grid->Cell(kTweetTextCol, row)});
    return rows;
}

// Archives what the grid shows now and does not rebuild the list. Without a date getter an empty
// start date is passed on. The caller must be ready for the exception, as nothing here catches it.
void TMemoryListFrame::SaveMemoryList() {
    const QString startDate = FStartDate ? FStartDate() : QString();
    QString error;
    if (!MemoryList::SaveArchive(Rows(), AppDir(), startDate, Clock::Now(), &error))
        throw std::runtime_error(error.toStdString());
}

// ---- Clicks ------------------------------------------------------------------------------

void TMemoryListFrame::HideBetControls() {
    if (!FControls.betControlsParent)
        return;
    // Controls that do not exist yet are skipped, so a click works before the race card has built
    // them.
    for (const char *name : kBetControls) {
        if (QWidget *w = FControls.betControlsParent->findChild<QWidget *>(QLatin1String(name)))
            w->hide();
    }
}

void TMemoryListFrame::OpenTweetPage(int row) {
    const QString address = Config ? Config->TweetIntentUrl : QString();
    const QUrl url = MemoryList::TweetUrl(address, FControls.grdMemoryList->Cell(kTweetTextCol, row));
    // An empty URL means the configured address was not accepted; the click then ends with a log
    // entry and no dialog.
    if (url.isEmpty()) {
        // Only a web address is handed to the system's opener, never a file or a program.
        if (ErrorLog)
            ErrorLog->WriteErrorNoDialog(-900, QStringLiteral("FrameMemoryList - OpenTweetPage"),
                                         QStringLiteral("ツイート用アドレスが http または https のアドレスではありません"),
                                         QStringLiteral("TweetIntentUrl=") + address);
        return;
    }
    QCoreApplication::processEvents();
    OpenAddress(url, FControls.memMain);
    QCoreApplication::processEvents();
    // The click handler keeps the grid disabled until this function returns, so the wait, 3000 ms
    // by default, holds off a second click on the bird.
    WaitMSec(FTweetWaitMSec);
}

void TMemoryListFrame::grdMemoryListClickCell(int col, int row) {
    TAdvGrid *grid = FControls.grdMemoryList;
    // The header row is no person.
    if (row <= 0 || row >= grid->RowCount() || !grid->isEnabled())
        return;
    grid->setEnabled(false);
    // Declared outside the try block, so the grid is enabled again only after an exception has
    // been reported, and also on normal return.
    const auto enable = qScopeGuard([grid] { grid->setEnabled(true); });
    try {
        if (FControls.pnlMainRight)
            FControls.pnlMainRight->hide();
        // The race list is shown for a click on any column. The bird column does this first and
        // then opens the page, so a failure here means that no page is opened.
        FRaceList.ShowRaceList(grid->Cell(kKeyCol, row).toLatin1());
        HideBetControls();
        if (col == MemoryList::kTweetCol)
            OpenTweetPage(row);
    } catch (...) {
        if (FControls.reportException)
            FControls.reportException(TStartup::ExceptionMessage(std::current_exception()));
    }
}
