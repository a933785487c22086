#include "desk/racecard/FrameRaceCard.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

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

using namespace RaceCard;

namespace {

QFont PixelFont(const QString &family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QColor FromBGR(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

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
    explicit TFormLink(Form *const *form) : form_(form) {}
    bool Available() const override { return *form_ != nullptr; }
    bool IsBusy() const override { return *form_ && (*form_)->IsBusy(); }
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

TRaceCardFrame::TRaceCardFrame(const TRaceCardControls &controls, RaceGetter race, QObject *parent)
    : QObject(parent), FControls(controls), FRaceGetter(std::move(race)),
      FJVLink(std::make_unique<TFormLink<TfrmJVLink>>(&frmJVLink)),
      FNVLink(std::make_unique<TFormLink<TfrmNVLink>>(&frmNVLink)) {
    setObjectName(QStringLiteral("frmRaceCard"));
    BuildHeaderControls();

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
    grid->SetCanEditHandler([this](int col, int row) {
        TRaceCard *card = FCard.get();
        return card && col >= 2 && col <= 4 && row >= 1 && row < card->RowCount() && !card->IsScratched(row);
    });
    grid->SetStyleHandler([this](int col, int row, TAdvCellStyle &style) {
        if (row < 1 || !FCard)
            return;
        const TCellColour c = FCard->CellColour(col, row);
        style.background = FromBGR(c.background);
        if (c.font)
            style.foreground = FromBGR(*c.font);
    });
    InitDenmaGrid();
    connect(grid, &TAdvGrid::cellClicked, this, &TRaceCardFrame::grdDenmaMainClickCell);
}

TRaceCardFrame::~TRaceCardFrame() = default;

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
    stxtRaceNo->setAutoFillBackground(true);
    stxtRaceNo->setMinimumWidth(40);
    QPalette black = stxtRaceNo->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    stxtRaceNo->setPalette(black);
    lblRaceHeaderMain = Label("lblRaceHeaderMain", panel);
    lblRaceHeaderMain->setFont(PixelFont(QString(), 21, true));
    lblRaceHeaderSub = Label("lblRaceHeaderSub", panel);
    lblRaceHeaderSub->setFont(PixelFont(QString(), 16, true));
    for (QLabel *label : {lblRaceHeaderMain, lblRaceHeaderSub}) {
        QPalette grey = label->palette();
        grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
        label->setPalette(grey);
    }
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

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(lblRaceHeaderMain);
    titles->addWidget(lblRaceHeaderSub);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(btnOddsGet);
    layout->addWidget(lblJomei);
    layout->addWidget(stxtRaceNo);
    layout->addLayout(titles, 1);
    layout->addWidget(tenko);
    layout->addWidget(baba);
}

TRaceCard *TRaceCardFrame::Card() {
    TRace *race = FRaceGetter ? FRaceGetter() : nullptr;
    if (!race || !Config || !ErrorLog)
        return nullptr;
    if (!FCard || FCardRace != race) {
        FCard = std::make_unique<TRaceCard>(*race, Congratulations, *Config, *ErrorLog);
        FCardRace = race;
    }
    FCard->SetLinks(FJVLink.get(), FNVLink.get());
    return FCard.get();
}

void TRaceCardFrame::InitDenmaGrid() {
    TAdvGrid *grid = FControls.grdDenmaMain;
    for (int col = 0; col < kColCount; ++col) {
        const TColumnSpec spec = Column(col);
        grid->SetColWidth(col, FCard ? FCard->ColumnWidth(col) : spec.width);
        grid->SetColAlignment(col, ToQt(spec.align));
        grid->SetCell(col, 0, FCard ? FCard->HeaderText(col) : spec.header);
    }
    // The mark columns as the bet type "単勝" has them.
    grid->SetColWidth(3, 0);
    grid->SetColWidth(4, 0);
    grid->SetCell(2, 0, QStringLiteral("馬"));
}

void TRaceCardFrame::Guarded(const std::function<void()> &work) {
    try {
        work();
    } catch (...) {
        const QString message = TStartup::ExceptionMessage(std::current_exception());
        if (FControls.reportException)
            FControls.reportException(message);
    }
}

void TRaceCardFrame::ShowMessage(const TMessage &message) {
    if (message.kind == TMessageKind::Warning)
        Dialogs::Warning(FControls.grdDenmaMain, QStringLiteral("警告"), message.text);
    else if (message.kind == TMessageKind::Information)
        Dialogs::Information(FControls.grdDenmaMain, QStringLiteral("情報"), message.text);
}

void TRaceCardFrame::SetImportRunning(bool running) {
    const bool on = !running;
    btnOddsGet->setEnabled(on);
    if (FControls.grdRaceList)
        FControls.grdRaceList->setEnabled(on);
    if (FControls.pnlDenmaTop)
        FControls.pnlDenmaTop->setEnabled(on);
}

void TRaceCardFrame::ShowDenma(const QByteArray &rowKey) {
    TRaceCard *card = Card();
    // Never while an odds fetch or an import runs: the race model is theirs meanwhile.
    if (!card || FShowing || card->AnyImportBusy())
        return;
    FShowing = true;
    TAdvGrid *grid = FControls.grdDenmaMain;
    if (FControls.grdRaceList)
        FControls.grdRaceList->setEnabled(false);
    grid->hide();
    const auto restore = qScopeGuard([this, grid] {
        if (FControls.grdRaceList)
            FControls.grdRaceList->setEnabled(true);
        grid->show();
        FShowing = false;
    });
    QCoreApplication::processEvents();
    TMessage message;
    {
        Dialogs::BusyCursor busy;
        message = card->ShowDenma(rowKey);
        FillGrid();
        ShowHeader();
    }
    if (FControls.pnlMainRight)
        FControls.pnlMainRight->show();
    SetMemoText(FControls.memMain, card->ShownHint());
    ShowMessage(message);
}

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
    for (const TSpan &span : card->Spans())
        grid->MergeCells(0, span.row, 1, span.rows);
    grid->EndUpdate();
    if (card->SilksVisible())
        ShowSilks();
}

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
    grid->EndUpdate();
}

void TRaceCardFrame::ShowHeader() {
    const THeader &h = FCard->Header();
    lblJomei->setText(h.jomei);
    stxtRaceNo->setText(h.raceNo);
    lblRaceHeaderMain->setText(h.main);
    lblRaceHeaderSub->setText(h.sub);
    stxtTenko->setText(h.tenko);
    stxtBabaJotai->setText(h.baba);
}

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

void TRaceCardFrame::btnOddsGetClick() {
    TRaceCard *card = FCard.get();
    if (!card || card->RowCount() <= 1 || card->AnyImportBusy())
        return;
    SetImportRunning(true);
    const auto restore = qScopeGuard([this] { SetImportRunning(false); });
    TMessage message;
    Guarded([&] {
        Dialogs::BusyCursor busy;
        message = card->GetLatestOdds();
        FillTexts();
    });
    ShowMessage(message);
}

void TRaceCardFrame::grdDenmaMainClickCell(int col, int row) {
    Q_UNUSED(row);
    if (!FCard)
        return;
    if (const std::optional<QString> text = FCard->HelpText(col))
        SetMemoText(FControls.memMain, *text);
}
