/*
 * Puts the race card on screen and turns clicks into calls on two models: FCard, which supplies
 * cell texts, colours, spans and messages, and FMarks, which holds the bet marks. The constructor
 * builds the controls and sets up the grid before a card exists. ShowDenma then obtains the card
 * through Card(), loads the race, resets FMarks and redraws the grid and header. The other
 * handlers work on the card already in FCard and must cope with it being null, while FillGrid,
 * FillTexts, ShowHeader and ShowSilks use it unchecked and so need a card first. After a change of
 * marks, the grid's boxes are rewritten from FMarks.
 */
#include "desk/racecard/FrameRaceCard.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <vector>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/FormJVLink.h"
#include "data/FormNVLink.h"
#include "desk/app/ClassStartup.h"
#include "desk/common/UnitOlePictures.h"
#include "desk/milestones/ClassCongratulations.h"
#include "desk/milestones/FrameRaceList.h"
#include "platform/ui/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/RightEdit.h"

using namespace RaceCard;

namespace {

// Sizes are in pixels rather than points, so they stay comparable with the pixel widths and
// heights the grid is given.
QFont PixelFont(const QString &family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The lowest byte is red, the reverse of the usual RGB order: kSkyBlue, 0xF0CAA6, becomes red
// 0xA6, green 0xCA, blue 0xF0.
QColor FromBGR(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// TAlign::Left and TAlign::Default share the last branch, so a column without an alignment of its
// own is drawn left and vertically centred.
Qt::Alignment ToQt(TAlign align) {
    switch (align) {
    case TAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlign::Centre:
        return Qt::AlignCenter;
    case TAlign::LeftTop:
        return Qt::AlignLeft | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// One service's import window as the card sees it, through the window's global.
template <typename Form> class TFormLink : public TCardLink {
public:
    // Keeps the address of the global pointer, not the window it points to. The link can therefore
    // be made before the window exists, and each call sees the pointer's current value.
    explicit TFormLink(Form *const *form) : form_(form) {}
    bool Available() const override { return *form_ != nullptr; }
    // A window that does not exist counts as not busy, so this may be asked without checking
    // Available() first.
    bool IsBusy() const override { return *form_ && (*form_)->IsBusy(); }
    // This and the two calls below go straight through the pointer: the caller must have found
    // Available() true.
    int RequestSokuhoOdds(const QString &course, int race, const QDate &date) override {
        return (*form_)->RequestSokuhoOdds(course, race, date);
    }
    int GetFukuImage(const QByteArray &colour) override { return (*form_)->GetFukuImage(colour); }
    QString ErrorText(int code) const override { return (*form_)->ErrorText(code); }

private:
    Form *const *form_;
};

QLabel *Label(const char *name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// The links take the addresses of the two window globals, so the import windows need not exist
// yet.
TRaceCardFrame::TRaceCardFrame(const TRaceCardControls &controls, RaceGetter race, QObject *parent)
    : QObject(parent), FControls(controls), FRaceGetter(std::move(race)),
      FJVLink(std::make_unique<TFormLink<TfrmJVLink>>(&frmJVLink)),
      FNVLink(std::make_unique<TFormLink<TfrmNVLink>>(&frmNVLink)) {
    setObjectName(QStringLiteral("frmRaceCard"));
    BuildHeaderControls();
    BuildBetControls();

    TAdvGrid *grid = FControls.grdDenmaMain;
    grid->SetColCount(kColCount);
    grid->SetFrozenCols(kFixedCols);
    grid->SetDefaultColWidth(kDefaultColWidth);
    grid->SetDefaultRowHeight(kRowHeight);
    grid->SetRowHeight(0, kHeaderHeight);
    grid->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 13));
    grid->SetFixedFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    grid->SetHeaderAlignment(Qt::AlignCenter);
    grid->SetShowSelection(false);
    grid->SetEditing(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Only the mark check boxes of a runner that is not scratched can be changed.
    grid->SetCanEditHandler([this](int col, int row) { return FCard && FMarks.CanEdit(col, row); });
    // Colours are not stored in the cells; the grid asks for them through this handler, and the
    // card answers from its current state. Row 0, and a grid without a card, keep the grid's own
    // style. The text colour is set only where the card names one.
    grid->SetStyleHandler([this](int col, int row, TAdvCellStyle &style) {
        if (row < 1 || !FCard)
            return;
        const TCellColour c = FCard->CellColour(col, row);
        style.background = FromBGR(c.background);
        if (c.font)
            style.foreground = FromBGR(*c.font);
    });
    // FCard is still null here, so headers and widths come from the fixed column specs; FillGrid
    // calls this again with the card's own.
    InitDenmaGrid();
    connect(grid, &TAdvGrid::cellClicked, this, &TRaceCardFrame::grdDenmaMainClickCell);
    connect(grid, &TAdvGrid::checkBoxClicked, this, &TRaceCardFrame::grdDenmaMainCheckBoxClick);
}

// Fills the panel beside the race list with the bet type, the method, the count and the two
// buttons. They start hidden but keep their space, so showing them with the first card moves
// nothing.
void TRaceCardFrame::BuildBetControls() {
    QWidget *panel = FControls.pnlDenmaTop;
    cboKakeshiki = new QComboBox(panel);
    cboKakeshiki->setObjectName(QStringLiteral("cboKakeshiki"));
    cboKakeshiki->addItems(MarkSheet::KakeshikiItems());
    cboHoshiki = new QComboBox(panel);
    cboHoshiki->setObjectName(QStringLiteral("cboHoshiki"));
    cboHoshiki->addItems(MarkSheet::HoshikiItems());
    edtPackTensu = new TRightEdit(panel);
    edtPackTensu->setObjectName(QStringLiteral("edtPackTensu"));
    // The count is derived from the marks by FMarks.CountText(), so it is not open to typing.
    edtPackTensu->setReadOnly(true);
    btnSeiseki = new QPushButton(QStringLiteral("成績で絞り込む"), panel);
    btnSeiseki->setObjectName(QStringLiteral("btnSeiseki"));
    btnTohyo = new QPushButton(QStringLiteral("投票へすすむ"), panel);
    btnTohyo->setObjectName(QStringLiteral("btnTohyo"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 4, 2, 4);
    for (QWidget *w : {static_cast<QWidget *>(cboKakeshiki), static_cast<QWidget *>(cboHoshiki),
                       static_cast<QWidget *>(edtPackTensu), static_cast<QWidget *>(btnSeiseki),
                       static_cast<QWidget *>(btnTohyo)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true); // the race list above keeps its height
        w->setSizePolicy(keep);
        layout->addWidget(w);
        w->hide(); // shown with a card
    }
    layout->addStretch(1);
    // User changes only: a card resets the boxes without running these.
    connect(cboKakeshiki, &QComboBox::activated, this, &TRaceCardFrame::cboKakeshikiChange);
    connect(cboHoshiki, &QComboBox::activated, this, &TRaceCardFrame::cboHoshikiChange);
    connect(btnSeiseki, &QPushButton::clicked, this, &TRaceCardFrame::btnSeisekiClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TRaceCardFrame::btnTohyoClick);
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
TRaceCardFrame::~TRaceCardFrame() = default;

// Lays the header out in two lines: button, course, race number, race name, weather and going on
// the first, the conditions across all six columns on the second.
void TRaceCardFrame::BuildHeaderControls() {
    QWidget *panel = FControls.pnlDenmaMiddle;
    btnOddsGet = new QPushButton(QStringLiteral("最新オッズを取得する"), panel);
    btnOddsGet->setObjectName(QStringLiteral("btnOddsGet"));
    connect(btnOddsGet, &QPushButton::clicked, this, &TRaceCardFrame::btnOddsGetClick);
    lblJomei = Label("lblJomei", panel);
    lblJomei->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 21, true));
    stxtRaceNo = Label("stxtRaceNo", panel);
    stxtRaceNo->setFont(PixelFont(QStringLiteral("Verdana"), 21, true));
    stxtRaceNo->setAlignment(Qt::AlignCenter);
    // A QLabel does not paint its Window colour by itself; without this the white number would
    // have no black box behind it.
    stxtRaceNo->setAutoFillBackground(true);
    stxtRaceNo->setMinimumWidth(40);
    QPalette black = stxtRaceNo->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    stxtRaceNo->setPalette(black);
    // The race name and the conditions give way when the header is narrow: their ends are
    // cut ("…", the whole text in the tooltip), the conditions before the distance, which
    // stays in sight with the track and the weight rule.
    lblRaceHeaderMain = new TElidedLabel(panel);
    lblRaceHeaderMain->setObjectName(QStringLiteral("lblRaceHeaderMain"));
    lblRaceHeaderMain->setFont(PixelFont(QString(), 21, true));
    lblRaceHeaderSub = new TElidedLabel(panel);
    lblRaceHeaderSub->setObjectName(QStringLiteral("lblRaceHeaderSub"));
    // 13 pixels (16 designed), on a line of its own below the name and the weather and
    // going boxes, so that the conditions have the header's whole width.
    lblRaceHeaderSub->setFont(PixelFont(QString(), 13, true));
    for (TElidedLabel *label : {lblRaceHeaderMain, lblRaceHeaderSub}) {
        QPalette grey = label->palette();
        grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
        label->setPalette(grey);
    }
    // Makes a titled box with one centred label. text is a reference to the member pointer, so the
    // call also stores the new label in stxtTenko or stxtBabaJotai.
    auto box = [panel](const char *name, const QString &title, QLabel *&text, const char *textName) {
        auto *group = new QGroupBox(title, panel);
        group->setObjectName(QLatin1String(name));
        text = Label(textName, group);
        text->setAlignment(Qt::AlignCenter);
        (new QVBoxLayout(group))->addWidget(text);
        return group;
    };
    QGroupBox *tenko = box("grbTenko", QStringLiteral("天候"), stxtTenko, "stxtTenko");
    QGroupBox *baba = box("grbBabaJotai", QStringLiteral("馬場"), stxtBabaJotai, "stxtBabaJotai");

    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(0);
    layout->addWidget(btnOddsGet, 0, 0);
    layout->addWidget(lblJomei, 0, 1);
    layout->addWidget(stxtRaceNo, 0, 2);
    layout->addWidget(lblRaceHeaderMain, 0, 3);
    layout->addWidget(tenko, 0, 4);
    layout->addWidget(baba, 0, 5);
    layout->addWidget(lblRaceHeaderSub, 1, 0, 1, 6);
    // The race name's column takes all spare width and is the one that gives way when the header
    // narrows.
    layout->setColumnStretch(3, 1);
    // 60 high as designed, or what the titles and the two boxes need with the installed font.
    panel->setMinimumHeight(60);
    // Lifts any upper limit set on the panel earlier. With the Fixed policy below, the height
    // follows the layout's size hint and does not drop under the minimum of 60.
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Returns the card for the current race object, or null while the race, the configuration or the
// error log is missing. TRaceCard keeps a reference to its TRace, so a different race object needs
// a new card; pointers to the old card are invalid after that.
TRaceCard *TRaceCardFrame::Card() {
    TRace *race = FRaceGetter ? FRaceGetter() : nullptr;
    if (!race || !Config || !ErrorLog)
        return nullptr;
    if (!FCard || FCardRace != race) {
        FCard = std::make_unique<TRaceCard>(*race, Congratulations, *Config, *ErrorLog);
        FCardRace = race;
    }
    // Set on each call, so a card just created gets its links as well.
    FCard->SetLinks(FJVLink.get(), FNVLink.get());
    return FCard.get();
}

// Widths and header texts come from the card when there is one, since they depend on the watched
// kind and the service; alignments are always the fixed ones. The mark columns are written last
// because their headers and widths belong to FMarks and must replace what the loop put there.
void TRaceCardFrame::InitDenmaGrid() {
    TAdvGrid *grid = FControls.grdDenmaMain;
    for (int col = 0; col < kColCount; ++col) {
        const TColumnSpec spec = Column(col);
        grid->SetColWidth(col, FCard ? FCard->ColumnWidth(col) : spec.width);
        grid->SetColAlignment(col, ToQt(spec.align));
        grid->SetCell(col, 0, FCard ? FCard->HeaderText(col) : spec.header);
    }
    SetKaimeColumns();
}

void TRaceCardFrame::SetKaimeColumns() {
    TAdvGrid *grid = FControls.grdDenmaMain;
    const MarkSheet::TColumns &columns = FMarks.Columns();
    // Grid columns 2, 3 and 4 map to entries 0, 1 and 2 of the mark sheet's arrays.
    for (int col = 2; col <= 4; ++col) {
        grid->SetColWidth(col, columns.widths[static_cast<size_t>(col - 2)]);
        grid->SetCell(col, 0, columns.headers[static_cast<size_t>(col - 2)]);
    }
}

// Copies the marks from FMarks to the grid, never the other way. Call it after anything that
// changes FMarks, or the boxes and the count keep showing the old state.
void TRaceCardFrame::ShowTicks() {
    TAdvGrid *grid = FControls.grdDenmaMain;
    for (int row = 1; row < grid->RowCount(); ++row) {
        for (int col = 2; col <= 4; ++col)
            grid->SetCheckBoxState(col, row, FMarks.Tick(col, row));
    }
    edtPackTensu->setText(FMarks.CountText());
}

// Runs work and stops any exception here, since Qt does not support exceptions leaving a slot. The
// rest of work is skipped but the caller carries on, so variables that work was to fill may still
// hold their initial values. Without a reportException callback the message is dropped.
void TRaceCardFrame::Guarded(const std::function<void()> &work) {
    try {
        work();
    } catch (...) {
        const QString message = TStartup::ExceptionMessage(std::current_exception());
        if (FControls.reportException)
            FControls.reportException(message);
    }
}

// A message of kind None matches no branch and shows nothing, so callers can pass their result on
// without testing it.
void TRaceCardFrame::ShowMessage(const TMessage &message) {
    if (message.kind == TMessageKind::Plain) {
        Dialogs::MessageRequest request;
        request.parent = FControls.grdDenmaMain;
        request.icon = QMessageBox::NoIcon;
        request.title = QStringLiteral("ハナレイ");
        request.text = message.text;
        Dialogs::Message(request);
    } else if (message.kind == TMessageKind::Warning)
        Dialogs::Warning(FControls.grdDenmaMain, QStringLiteral("警告"), message.text);
    else if (message.kind == TMessageKind::Information)
        Dialogs::Information(FControls.grdDenmaMain, QStringLiteral("情報"), message.text);
}

// Locks the controls that could start another load, import or bet while a fetch runs. The grid
// itself stays enabled. Apart from the odds button, which this object creates, the controls are
// optional and may be null.
void TRaceCardFrame::SetImportRunning(bool running) {
    const bool on = !running;
    btnOddsGet->setEnabled(on);
    if (FControls.grdRaceList)
        FControls.grdRaceList->setEnabled(on);
    if (FControls.pnlDenmaTop)
        FControls.pnlDenmaTop->setEnabled(on);
    if (FControls.btnDispLatestInfo)
        FControls.btnDispLatestInfo->setEnabled(on);
}

// Loads the race of a race-list row and redraws everything for it. A failed load takes the same
// path: the card is then empty, the grid shrinks to its header row, and the warning is shown at
// the end.
void TRaceCardFrame::ShowDenma(const QByteArray &rowKey) {
    TRaceCard *card = Card();
    // Never while an odds fetch or an import runs: the race model is theirs meanwhile.
    if (!card || FShowing || card->AnyImportBusy())
        return;
    // Must be set before processEvents below, which can deliver another row click; that nested
    // call then returns at the check above.
    FShowing = true;
    TAdvGrid *grid = FControls.grdDenmaMain;
    if (FControls.grdRaceList)
        FControls.grdRaceList->setEnabled(false);
    grid->hide();
    // Undoes the lock on every way out, including an exception from the load. Without it the list
    // would stay disabled and FShowing would block later cards.
    const auto restore = qScopeGuard([this, grid] {
        if (FControls.grdRaceList)
            FControls.grdRaceList->setEnabled(true);
        grid->show();
        FShowing = false;
    });
    // Lets the disabled list and the hidden grid be painted before the load occupies this thread.
    QCoreApplication::processEvents();
    TMessage message;
    {
        Dialogs::BusyCursor busy;
        message = card->ShowDenma(rowKey);
        // A new card: 単勝, formation, no marks (the change handlers do not run).
        std::vector<bool> scratched(static_cast<size_t>(card->RowCount()), false);
        // The flags are indexed by grid row, with entry 0 for the header left false. With 16
        // runners RowCount() is 17, so there are 17 flags, and Reset gets 16 as the number of
        // runners.
        for (int row = 1; row < card->RowCount(); ++row)
            scratched[static_cast<size_t>(row)] = card->IsScratched(row);
        // Comes before FillGrid, which reads the mark columns' headers and widths from FMarks.
        FMarks.Reset(card->RowCount() - 1, scratched);
        cboKakeshiki->setCurrentIndex(0);
        cboHoshiki->setCurrentIndex(0);
        // Bet index 0 has no method to choose; cboKakeshikiChange shows the box from index 2 on.
        cboHoshiki->hide();
        edtPackTensu->clear();
        FillGrid();
        ShowHeader();
    }
    if (FControls.pnlMainRight)
        FControls.pnlMainRight->show();
    for (QWidget *w : {static_cast<QWidget *>(cboKakeshiki), static_cast<QWidget *>(btnTohyo),
                       static_cast<QWidget *>(btnSeiseki)})
        w->show();
    SetMemoText(FControls.memMain, card->ShownHint());
    // The restore guard has not run yet, so the race list stays disabled until this call returns.
    ShowMessage(message);
}

// Rebuilds the grid from nothing. Rows must exist before their heights, check boxes and texts are
// set, and InitDenmaGrid has to follow ClearAll to put the headers back.
void TRaceCardFrame::FillGrid() {
    TRaceCard *card = FCard.get();
    TAdvGrid *grid = FControls.grdDenmaMain;
    grid->BeginUpdate();
    grid->ClearAll();
    grid->SetRowCount(card->RowCount());
    InitDenmaGrid();
    for (int row = 1; row < card->RowCount(); ++row) {
        grid->SetRowHeight(row, kRowHeight);
        for (int col = 2; col <= 4; ++col)
            grid->AddCheckBox(col, row, false);
    }
    FillTexts();
    // Column 0 is the frame number. A span with row 3 and rows 2 makes one cell of grid rows 3 and
    // 4.
    for (const TSpan &span : card->Spans())
        grid->MergeCells(0, span.row, 1, span.rows);
    grid->EndUpdate();
    // Left until after EndUpdate, so that asking the import window for missing pictures does not
    // hold the grid's update open.
    if (card->SilksVisible())
        ShowSilks();
}

// Writes the texts into existing rows, both for a new card and after an odds fetch. Columns 2 to 4
// are left out because they hold check boxes; a runner still in the race thus keeps its marks when
// the odds are refreshed. Inside FillGrid the BeginUpdate and EndUpdate pairs nest.
void TRaceCardFrame::FillTexts() {
    TRaceCard *card = FCard.get();
    TAdvGrid *grid = FControls.grdDenmaMain;
    grid->BeginUpdate();
    for (int row = 1; row < card->RowCount(); ++row) {
        for (int col = 0; col < kColCount; ++col) {
            if (col < 2 || col > 4)
                grid->SetCell(col, row, card->Cell(col, row));
        }
        // A scratched runner keeps no mark.
        if (card->IsScratched(row)) {
            for (int col = 2; col <= 4; ++col)
                grid->SetCheckBoxState(col, row, false);
        }
    }
    FitCellsToText();
    grid->EndUpdate();
}

// The card's widths and heights are its design's least; a column or row grows where the
// installed fonts need more, so that no number wraps and no line is cut. Hidden columns
// stay hidden.
void TRaceCardFrame::FitCellsToText() {
    TAdvGrid *grid = FControls.grdDenmaMain;
    std::vector<int> heights(static_cast<size_t>(grid->RowCount()), 0);
    for (int col = 0; col < grid->ColCount(); ++col) {
        if (grid->ColWidth(col) <= 0)
            continue;
        // Starts from the present width, so a column only grows here; InitDenmaGrid sets the
        // widths back for the next card.
        int width = grid->ColWidth(col);
        for (int row = 0; row < grid->RowCount(); ++row) {
            const QSize need = grid->TextSize(col, row);
            width = qMax(width, need.width());
            const bool merged = row > 0 && grid->rowSpan(row - 1, col) > 1;
            if (!merged)
                heights[static_cast<size_t>(row)] = qMax(heights[static_cast<size_t>(row)], need.height());
        }
        if (width != grid->ColWidth(col))
            grid->SetColWidth(col, width);
    }
    for (int row = 0; row < grid->RowCount(); ++row) {
        // Heights start from the design value instead of the present one, so a row can shrink
        // again: a need of 38 gives 38, and a later need of 20 gives kRowHeight, 32.
        const int least = row == 0 ? kHeaderHeight : kRowHeight;
        const int height = qMax(least, heights[static_cast<size_t>(row)]);
        if (height != grid->RowHeight(row))
            grid->SetRowHeight(row, height);
    }
}

// After a failed load the card's header is empty, so this also clears the texts of the previous
// race.
void TRaceCardFrame::ShowHeader() {
    const THeader &h = FCard->Header();
    lblJomei->setText(h.jomei);
    stxtRaceNo->setText(h.raceNo);
    lblRaceHeaderMain->SetFullText(h.main);
    lblRaceHeaderSub->SetFullText(h.sub, h.subDistance);
    stxtTenko->setText(h.tenko);
    stxtBabaJotai->setText(h.baba);
}

// Each row stands alone: a picture that cannot be fetched or read leaves its cell without one, and
// the loop goes on to the next runner.
void TRaceCardFrame::ShowSilks() {
    TRaceCard *card = FCard.get();
    TAdvGrid *grid = FControls.grdDenmaMain;
    for (int row = 1; row < card->RowCount(); ++row) {
        if (!card->FetchSilks(row))
            continue;
        TOleBITMAP picture;
        if (picture.LoadFromFile(card->SilksPath(row)))
            grid->AddPicture(kColSilks, row, QPixmap::fromImage(picture.Image()), TAdvPictureFit::Shrink, 3,
                             Qt::AlignLeft | Qt::AlignTop);
    }
}

// Uses FCard directly instead of Card(), because the fetch is for the card on display and must not
// create one. A row count of 1 means there are no runners, so there is nothing to fetch.
void TRaceCardFrame::btnOddsGetClick() {
    TRaceCard *card = FCard.get();
    if (!card || card->RowCount() <= 1 || card->AnyImportBusy())
        return;
    SetImportRunning(true);
    // Runs when the handler ends, after the message has been shown, and also if something outside
    // Guarded throws.
    const auto restore = qScopeGuard([this] { SetImportRunning(false); });
    TMessage message;
    Guarded([&] {
        Dialogs::BusyCursor busy;
        message = card->GetLatestOdds();
        // Skipped if the fetch throws. In that case message is still None, and the exception
        // report is all the user sees.
        FillTexts();
    });
    ShowMessage(message);
}

// The help text depends on the column alone, so a click on any row of it gives the same text.
void TRaceCardFrame::grdDenmaMainClickCell(int col, int row) {
    Q_UNUSED(row);
    if (!FCard)
        return;
    // No value leaves the memo untouched, whereas an empty string would be written and clear it.
    if (const std::optional<QString> text = FCard->HelpText(col))
        SetMemoText(FControls.memMain, *text);
}

// The click goes to FMarks first and then all boxes are rewritten, so the grid ends up showing the
// marks FMarks holds, not just the state the click gave one box.
void TRaceCardFrame::grdDenmaMainCheckBoxClick(int col, int row, bool checked) {
    FMarks.ClickTick(col, row, checked);
    ShowTicks();
}

// Indexes 0 and 1 hide the method box, higher ones show it. The race is passed as null when no
// card exists yet. Ticks and mark columns are redrawn before the message, so the grid already
// matches the new bet type when the box opens.
void TRaceCardFrame::cboKakeshikiChange(int index) {
    cboHoshiki->setVisible(index >= 2);
    const TMessage message = FMarks.SetBetIndex(index, FCard ? &FCard->Race() : nullptr);
    ShowTicks();
    SetKaimeColumns();
    ShowMessage(message);
}

// Same sequence as for the bet type, but the method does not affect which boxes are visible.
void TRaceCardFrame::cboHoshikiChange(int index) {
    const TMessage message = FMarks.SetMethodIndex(index, FCard ? &FCard->Race() : nullptr);
    ShowTicks();
    SetKaimeColumns();
    ShowMessage(message);
}

void TRaceCardFrame::btnSeisekiClick() {
    TRaceCard *card = FCard.get();
    if (!card || !Config)
        return;
    // The filter reads cell texts through the callback, so it judges what the card holds rather
    // than the grid. It works on FMarks, which is why ShowTicks has to follow.
    const QString hint = FMarks.ApplyFilter(*Config, card->Wording(),
                                            [card](int col, int row) { return card->Cell(col, row); });
    SetMemoText(FControls.memMain, hint);
    ShowTicks();
}

// Has FMarks build the bet from the current marks, then refreshes the count, shows any message
// and, last, asks for the next window. The signal is sent only for a result of kind Built.
void TRaceCardFrame::btnTohyoClick() {
    TRaceCard *card = FCard.get();
    if (!card || card->RowCount() <= 1)
        return;
    MarkSheet::TBetPress press;
    // If PressBet throws, press keeps its initial state, whose message is None, so ShowMessage
    // below adds nothing to the exception report.
    Guarded([&] { press = FMarks.PressBet(card->Race()); });
    edtPackTensu->setText(FMarks.CountText());
    ShowMessage(press.message);
    if (press.kind == MarkSheet::TBetPress::Built)
        emit naviRequested();
}
