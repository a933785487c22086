/*
 * Implements a string grid on top of QTableView, with styles, pictures, check boxes, markup text,
 * merged cells and frozen columns kept per cell or column. Grid row 0 is the horizontal header and
 * data row r is model row r - 1, so code that crosses between grid and Qt shifts the row by one.
 * The delegate and the header both send their painting to PaintCell, which takes its colours and
 * alignment from CellStyle. Frozen columns are a second view laid over the left edge; it shares
 * the model and selection, but sizes, spans and edit settings must be copied to it.
 */
#include "platform/ui/AdvGrid.h"

#include <QtMath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCache>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/AdvGridHtml.h"

namespace {

// TextSize adds these same margins to the measured text, so a change to TextArea must be made
// there too.
constexpr int kTextMargin = 2;
constexpr int kHtmlCacheSize = 4000;
// Measured sizes are dropped together when this many are held, unlike the documents, which QCache
// evicts one by one.
constexpr int kSizeCacheSize = 8000;

// Where a cell's text is drawn inside the cell.
QRect TextArea(const QRect &cell) { return cell.adjusted(kTextMargin, 1, -kTextMargin, -1); }

// A plain text as drawn: line breaks as LF.
QString PlainLines(const QString &text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return lines;
}

// Every line wider than width cut with "…" at its end.
QString CutLines(const QString &lines, const QFont &font, int width) {
    const QFontMetrics fm(font);
    QStringList cut = lines.split(QLatin1Char('\n'));
    for (QString &line : cut) {
        // In a cell narrower than its margins the width is negative (3 - 4 = -1), hence the floor
        // of 0 for the elision.
        if (fm.horizontalAdvance(line) > width)
            line = fm.elidedText(line, Qt::ElideRight, qMax(0, width));
    }
    return cut.join(QLatin1Char('\n'));
}

// Shows the whole text of a cut cell over the cell; false when the cell is drawn whole.
bool ShowCutText(const QString &whole, const QHelpEvent *event, QWidget *over, const QRect &cell) {
    // With false the caller passes the event on to Qt's own tool tip handling.
    if (whole.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), whole, over, cell);
    return true;
}

// Reads "1,234" as 1234 by dropping the commas. Empty or other text gives false, and SortRows then
// compares the cells as text.
bool ReadNumber(const QString &text, double *value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.remove(QLatin1Char(','));
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

} // namespace

// Cached documents of the markup cells, keyed by everything that changes their layout, and
// the measured sizes of cell texts.
struct TAdvGrid::HtmlCache {
    struct Entry {
        QTextDocument doc;
        AdvGridHtml::Layout layout{{}, {}};
    };
    // The cache owns its entries and deletes the least recently used one when full, so a pointer
    // from it must not be kept past the next insert.
    mutable QCache<QString, Entry> cache{kHtmlCacheSize};

    // The size a text needs in a font, unwrapped: plain text by the font's metrics, markup
    // by its document's layout (alignment given for the paragraphs without one). Each
    // distinct text is measured once per font and alignment.
    QSizeF Measure(const QString &text, const QFont &font, Qt::Alignment alignment) {
        // The font's key string is rebuilt just when the font differs from that of the previous
        // call, because TextSize may be called for many cells in a row.
        if (fontKey.isEmpty() || !(font == lastFont)) {
            lastFont = font;
            fontKey = font.key();
        }
        const bool html = AdvGridHtml::IsHtml(text);
        // The alignment enters the key for markup alone; plain text uses 0 there, so one entry
        // serves it under any alignment. The 0x1F separators keep neighbouring parts from running
        // together.
        const QString key = fontKey + QChar(0x1F) + QString::number(html ? int(alignment) : 0) + QChar(0x1F) + text;
        if (const auto it = sizes.constFind(key); it != sizes.cend())
            return *it;
        QSizeF need;
        if (!html) {
            QString shown = text;
            shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            need = QFontMetrics(font).size(0, shown);
        } else {
            // Colour does not change the size, so black serves here. The one document is reused
            // for each measurement and need not be cached.
            AdvGridHtml::Build(measuring, text, font, QColor(Qt::black), alignment);
            need = QSizeF(measuring.idealWidth(), measuring.size().height());
        }
        if (sizes.size() >= kSizeCacheSize)
            sizes.clear();
        sizes.insert(key, need);
        return need;
    }

    QFont lastFont;
    QString fontKey; // of lastFont; empty until the first measure
    QHash<QString, QSizeF> sizes;
    QTextDocument measuring;
};

// Draws every data cell through the grid, toggles check boxes on click and offers the
// column's editor.
class TAdvGridDelegate : public QStyledItemDelegate {
public:
    explicit TAdvGridDelegate(TAdvGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // The base class painting is not called, so focus frames and style effects do not appear
        // on data cells. The selection is passed as a flag because PaintCell decides which cells
        // show it.
        grid_->PaintCell(painter, option.rect, index.column(), index.row() + 1, selected);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int col = index.column();
            const int row = index.row() + 1;
            // The whole cell counts as the click target, not just the drawn box. The event is
            // consumed even if ToggleCheckBox refuses, so a release on a read-only box goes no
            // further.
            if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()) &&
                grid_->HasCheckBox(col, row)) {
                grid_->ToggleCheckBox(col, row);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        const int col = index.column();
        if (grid_->ColEditor(col) == TAdvEditor::PositiveNumeric) {
            // The pattern also matches an empty text, so the user can clear a numeric cell. Making
            // the validator a child of the line edit lets it die with the editor.
            static const QRegularExpression digits(QStringLiteral("[0-9]*"));
            edit->setValidator(new QRegularExpressionValidator(digits, edit));
        }
        const TAdvCellStyle style = grid_->CellStyle(col, index.row() + 1);
        edit->setAlignment(style.alignment);
        return edit;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        if (event && event->type() == QEvent::ToolTip && index.isValid() &&
            ShowCutText(grid_->CutTextToolTip(index.column(), index.row() + 1), event, view, option.rect))
            return true;
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    TAdvGrid *grid_;
};

// The header row (grid row 0), drawn like the cells.
class TAdvGridHeader : public QHeaderView {
public:
    explicit TAdvGridHeader(TAdvGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    // Replaces Qt's section drawing completely, so no sort arrow or pressed look is shown. The
    // lines at the right and bottom edges stand in for the grid lines that the table draws between
    // data cells.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override {
        if (!rect.isValid())
            return;
        painter->save();
        grid_->PaintCell(painter, rect, logicalIndex, 0, false);
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

    bool viewportEvent(QEvent *event) override {
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            // The position maps to -1 to the right of the last column, where there is no text to
            // show.
            const int col = logicalIndexAt(help->pos());
            if (col >= 0 && ShowCutText(grid_->CutTextToolTip(col, 0), help, viewport(),
                                        QRect(sectionViewportPosition(col), 0, sectionSize(col), height())))
                return true;
        }
        return QHeaderView::viewportEvent(event);
    }

private:
    TAdvGrid *grid_;
};

// The frozen columns: a view over the grid's left edge on the same model, selection and
// delegate, whose rows scroll with the grid's and whose clicks are the grid's.
class TAdvGridFrozen : public QTableView {
public:
    // Takes its settings from the grid as they are at construction; what changes later has to be
    // passed on by the grid's setters or by SyncFrozen.
    explicit TAdvGridFrozen(TAdvGrid *grid) : QTableView(grid) {
        setObjectName(QStringLiteral("frozenColumns"));
        auto *header = new TAdvGridHeader(grid);
        header->setSectionsClickable(true);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(0);
        header->setSectionResizeMode(QHeaderView::Fixed);
        setHorizontalHeader(header);
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The model must be set before the selection model, because Qt refuses a selection model
        // that belongs to another model. Sharing it makes a selection in either view show in both.
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(grid->itemDelegate());
        setSelectionMode(grid->selectionMode());
        setSelectionBehavior(grid->selectionBehavior());
        // Keyboard focus stays with the grid, so its key handling also serves the frozen columns.
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(grid->verticalScrollMode());
        setWordWrap(false);
        connect(this, &QAbstractItemView::clicked, grid,
                [grid](const QModelIndex &index) { emit grid->cellClicked(index.column(), index.row() + 1); });
        connect(header, &QHeaderView::sectionClicked, grid, [grid](int col) { grid->OnHeaderClicked(col); });
        // The two scroll bars drive each other. This does not loop, since setValue() emits
        // valueChanged only when the value really changes.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, grid->verticalScrollBar(), &QAbstractSlider::setValue);
        connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    }

};

TAdvGrid::TAdvGrid(QWidget *parent)
    : QTableView(parent), model_(new TAdvGridModel(this)), fixedColor_(0xF0, 0xF0, 0xF0),
      html_(std::make_unique<HtmlCache>()) {
    auto *header = new TAdvGridHeader(this);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(64);
    setHorizontalHeader(header);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setModel(model_);
    setItemDelegate(new TAdvGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    SetDefaultRowHeight(24);

    // The model asks the grid whether a cell may be edited, so the rules of CanEdit also apply to
    // editors that Qt opens by itself. Without a validate handler each committed value is
    // accepted.
    model_->SetEditableHandler([this](int col, int row) { return CanEdit(col, row); });
    model_->SetCommitHandler([this](int col, int row, QString &value) { return !validate_ || validate_(col, row, value); });
    connect(model_, &TAdvGridModel::cellCommitted, this, &TAdvGrid::cellEdited);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit cellClicked(index.column(), index.row() + 1); });
    connect(header, &QHeaderView::sectionClicked, this, &TAdvGrid::OnHeaderClicked);
}

// Defined here because unique_ptr needs the complete HtmlCache type to delete it.
TAdvGrid::~TAdvGrid() = default;

int TAdvGrid::ColCount() const {
    return model_->ColCount();
}

// The model is resized first because SetColWidth checks its column against the new count.
// Remaining columns keep alignment, editor and width; added ones start with the text editor and
// the header's default width.
void TAdvGrid::SetColCount(int cols) {
    model_->SetColCount(cols);
    colAlignment_.resize(std::size_t(cols));
    colEditor_.resize(std::size_t(cols), TAdvEditor::Text);
    const int oldCount = int(colWidth_.size());
    colWidth_.resize(std::size_t(cols), horizontalHeader()->defaultSectionSize());
    for (int c = 0; c < cols; ++c) {
        if (c >= oldCount)
            colWidth_[std::size_t(c)] = horizontalHeader()->defaultSectionSize();
        // Applies the remembered width again, so a column hidden by width 0 stays hidden and a
        // width set around SetColWidth is replaced.
        SetColWidth(c, colWidth_[std::size_t(c)]);
    }
    SyncFrozen();
}

int TAdvGrid::RowCount() const {
    return model_->RowCount();
}

// The count includes the header row: 11 means the header and 10 data rows.
void TAdvGrid::SetRowCount(int rows) {
    model_->SetRowCount(rows);
    SyncFrozen();
}

// Fixed columns take the fixed colour, show no selection and cannot be edited, but they still
// scroll. Keeping columns in place is the work of SetFrozenCols.
void TAdvGrid::SetFixedCols(int cols) {
    fixedCols_ = std::max(0, cols);
    RepaintCells();
}

// Going back to 0 deletes the overlay and restores scrolling by whole columns. Otherwise the
// overlay is created once and then just synchronised, so the number can change while it is shown.
void TAdvGrid::SetFrozenCols(int cols) {
    frozenCols_ = std::max(0, cols);
    if (frozenCols_ == 0) {
        delete frozen_;
        frozen_ = nullptr;
        setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        return;
    }
    if (!frozen_) {
        frozen_ = new TAdvGridFrozen(this);
        // Whole columns slide under the frozen ones, pixel by pixel.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The overlay and the viewport are both children of the grid, and the overlay has to lie
        // on top to cover the columns sliding beneath it.
        viewport()->stackUnder(frozen_);
        frozen_->show();
    }
    SyncFrozen();
}

QTableView *TAdvGrid::FrozenView() const { return frozen_; }

// Brings the overlay in line with the grid's columns, heights, spans and edit settings. The grid
// calls it when the row, column or frozen count changes; the individual setters update the overlay
// themselves.
void TAdvGrid::SyncFrozen() {
    if (!frozen_)
        return;
    frozen_->setEditTriggers(editTriggers());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    for (int col = 0; col < ColCount(); ++col) {
        // The overlay has the full model, so columns from frozenCols_ on must be hidden in it.
        // With 2 frozen columns it shows 0 and 1, less those hidden in the grid.
        const bool shown = col < frozenCols_ && !isColumnHidden(col);
        frozen_->setColumnHidden(col, !shown);
        if (shown)
            frozen_->setColumnWidth(col, columnWidth(col));
    }
    for (int row = 0; row + 1 < RowCount(); ++row) {
        // Heights are compared first so that unchanged rows cause no relayout.
        if (rowHeight(row) != frozen_->rowHeight(row))
            frozen_->setRowHeight(row, rowHeight(row));
    }
    frozen_->clearSpans();
    for (int row = 0; row + 1 < RowCount(); ++row) {
        for (int col = 0; col < std::min(frozenCols_, ColCount()); ++col) {
            const int rows = rowSpan(row, col);
            const int cols = columnSpan(row, col);
            // Single cells are skipped because Qt warns about a span of 1 x 1.
            if (rows > 1 || cols > 1)
                frozen_->setSpan(row, col, rows, cols);
        }
    }
    UpdateFrozenGeometry();
}

void TAdvGrid::UpdateFrozenGeometry() {
    if (!frozen_)
        return;
    int width = 0;
    for (int col = 0; col < std::min(frozenCols_, ColCount()); ++col) {
        if (!isColumnHidden(col))
            width += columnWidth(col);
    }
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The overlay starts at the inner edge of the frame and covers the header as well as the rows.
    // Taking the viewport's height leaves the horizontal scroll bar free. Two visible frozen
    // columns of 40 and 60 pixels make it 100 wide.
    frozen_->setGeometry(frameWidth(), frameWidth(), width, viewport()->height() + horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TAdvGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
}

void TAdvGrid::updateGeometries() {
    // The base class goes first because it sets the viewport's margins, from which the overlay's
    // height follows.
    QTableView::updateGeometries();
    UpdateFrozenGeometry();
}

QString TAdvGrid::Cell(int col, int row) const {
    const TAdvCell *cell = model_->Find(col, row);
    return cell ? cell->text : QString();
}

// Writes straight into the model's cell, so neither the validate handler nor cellEdited is
// involved; those belong to values committed through an editor.
void TAdvGrid::SetCell(int col, int row, const QString &text) {
    model_->At(col, row).text = text;
    Repaint(row);
}

void TAdvGrid::ClearRow(int row) {
    ClearRows(row, 1);
}

void TAdvGrid::ClearRows(int first, int count) {
    model_->ClearRows(first, count);
    RepaintCells();
    RepaintHeader();
}

// Keeps the header row, whereas ClearAll clears it too. Spans are removed separately since they
// live in the views and not in the model.
void TAdvGrid::ClearDataRows() {
    clearSpans();
    if (frozen_)
        frozen_->clearSpans();
    ClearRows(1, RowCount() - 1);
}

void TAdvGrid::ClearAll() {
    clearSpans();
    if (frozen_)
        frozen_->clearSpans();
    ClearRows(0, RowCount());
}

// Calls may nest: after two BeginUpdate calls the first EndUpdate changes nothing and the second
// one repaints. Each call needs its EndUpdate, or Repaint stays suppressed.
void TAdvGrid::BeginUpdate() {
    ++updating_;
}

void TAdvGrid::EndUpdate() {
    // A surplus EndUpdate is ignored, so the counter cannot go below 0. The whole grid is
    // announced as changed because the single changes were not recorded.
    if (updating_ > 0 && --updating_ == 0) {
        model_->NotifyChanged(0, RowCount() - 1);
        RepaintCells();
        RepaintHeader();
    }
}

void TAdvGrid::Repaint(int row) {
    if (updating_ > 0)
        return;
    // The header has a viewport of its own, so updating the grid's viewport would not redraw row
    // 0.
    if (row == 0)
        RepaintHeader();
    else
        RepaintCells();
}

void TAdvGrid::RepaintCells() {
    viewport()->update();
    if (frozen_)
        frozen_->viewport()->update();
}

void TAdvGrid::RepaintHeader() {
    horizontalHeader()->viewport()->update();
    if (frozen_)
        frozen_->horizontalHeader()->viewport()->update();
}

// Width 0, or a negative one, hides the column; a later positive width shows it again. A column
// outside the grid throws, while ColWidth answers 0 for one.
void TAdvGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("TAdvGrid::SetColWidth: column outside the grid");
    width = std::max(0, width);
    colWidth_[std::size_t(col)] = width;
    if (width == 0) {
        setColumnHidden(col, true);
    } else {
        setColumnHidden(col, false);
        setColumnWidth(col, width);
    }
    // The overlay's own width depends on its columns, so its geometry is recomputed after the
    // change.
    if (frozen_ && col < frozenCols_) {
        frozen_->setColumnHidden(col, width == 0);
        if (width > 0)
            frozen_->setColumnWidth(col, width);
        UpdateFrozenGeometry();
    }
}

int TAdvGrid::ColWidth(int col) const {
    if (col < 0 || col >= ColCount() || isColumnHidden(col))
        return 0;
    return columnWidth(col);
}

void TAdvGrid::SetDefaultColWidth(int width) {
    horizontalHeader()->setDefaultSectionSize(std::max(0, width));
}

void TAdvGrid::SetRowHeight(int row, int height) {
    if (row < 0 || row >= RowCount())
        throw std::out_of_range("TAdvGrid::SetRowHeight: row outside the grid");
    // Row 0 has no model row; its height is the header's. The overlay then needs a new geometry
    // rather than a new row height, because its header must match the grid's.
    if (row == 0)
        horizontalHeader()->setFixedHeight(height);
    else
        setRowHeight(row - 1, height);
    if (frozen_) {
        if (row == 0)
            UpdateFrozenGeometry();
        else
            frozen_->setRowHeight(row - 1, height);
    }
}

int TAdvGrid::RowHeight(int row) const {
    if (row == 0)
        return horizontalHeader()->height();
    return rowHeight(row - 1);
}

void TAdvGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
    if (frozen_) {
        frozen_->verticalHeader()->setDefaultSectionSize(height);
        UpdateFrozenGeometry();
    }
}

void TAdvGrid::SetCellColor(int col, int row, const QColor &background) {
    model_->Extra(col, row).background = background;
    Repaint(row);
}

void TAdvGrid::SetFontColor(int col, int row, const QColor &foreground) {
    model_->Extra(col, row).foreground = foreground;
    Repaint(row);
}

void TAdvGrid::SetAlignment(int col, int row, Qt::Alignment alignment) {
    model_->Extra(col, row).alignment = alignment;
    Repaint(row);
}

void TAdvGrid::SetColAlignment(int col, Qt::Alignment alignment) {
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("TAdvGrid::SetColAlignment: column outside the grid");
    colAlignment_[std::size_t(col)] = alignment;
    RepaintCells();
}

void TAdvGrid::SetDefaultAlignment(Qt::Alignment alignment) {
    defaultAlignment_ = alignment;
    RepaintCells();
}

void TAdvGrid::SetHeaderAlignment(Qt::Alignment alignment) {
    headerAlignment_ = alignment;
    RepaintHeader();
}

void TAdvGrid::SetFixedFont(const QFont &font) {
    fixedFont_ = std::make_unique<QFont>(font);
    RepaintHeader();
}

void TAdvGrid::SetFixedColor(const QColor &color) {
    fixedColor_ = color;
    RepaintCells();
    RepaintHeader();
}

void TAdvGrid::SetStyleHandler(StyleHandler handler) {
    styleHandler_ = std::move(handler);
    RepaintCells();
}

// Builds the style in layers, each overriding the one before: grid defaults, column alignment, the
// cell's own settings and last the style handler. A right-aligned column with one centred cell
// therefore draws that cell centred. Header cells skip the column alignment and use the header's.
TAdvCellStyle TAdvGrid::CellStyle(int col, int row) const {
    TAdvCellStyle style;
    const bool fixed = row == 0 || col < fixedCols_;
    style.background = fixed ? fixedColor_ : QColor(Qt::white);
    style.foreground = QColor(Qt::black);
    if (row == 0)
        style.alignment = headerAlignment_;
    else if (col >= 0 && col < int(colAlignment_.size()) && colAlignment_[std::size_t(col)])
        style.alignment = *colAlignment_[std::size_t(col)];
    else
        style.alignment = defaultAlignment_;
    if (const TAdvCellExtra *extra = model_->FindExtra(col, row)) {
        if (extra->background)
            style.background = *extra->background;
        if (extra->foreground)
            style.foreground = *extra->foreground;
        if (extra->alignment)
            style.alignment = *extra->alignment;
    }
    // The handler runs each time a cell is painted, so it should be quick and must not trigger
    // repaints itself.
    if (styleHandler_)
        styleHandler_(col, row, style);
    return style;
}

void TAdvGrid::AddPicture(int col, int row, const QPixmap &pixmap, TAdvPictureFit fit, int margin,
                          Qt::Alignment alignment) {
    model_->Extra(col, row).picture = TAdvCellPicture{pixmap, fit, margin, alignment};
    Repaint(row);
}

void TAdvGrid::RemovePicture(int col, int row) {
    // Looking with FindExtra first avoids creating extra data for a cell that has none.
    if (model_->FindExtra(col, row))
        model_->Extra(col, row).picture.reset();
    Repaint(row);
}

bool TAdvGrid::HasPicture(int col, int row) const {
    const TAdvCellExtra *extra = model_->FindExtra(col, row);
    return extra && extra->picture;
}

void TAdvGrid::AddCheckBox(int col, int row, bool checked) {
    TAdvCellExtra &extra = model_->Extra(col, row);
    extra.hasCheckBox = true;
    extra.checked = checked;
    Repaint(row);
}

void TAdvGrid::RemoveCheckBox(int col, int row) {
    if (model_->FindExtra(col, row)) {
        TAdvCellExtra &extra = model_->Extra(col, row);
        extra.hasCheckBox = false;
        extra.checked = false;
    }
    Repaint(row);
}

bool TAdvGrid::HasCheckBox(int col, int row) const {
    const TAdvCellExtra *extra = model_->FindExtra(col, row);
    return extra && extra->hasCheckBox;
}

bool TAdvGrid::CheckBoxState(int col, int row) const {
    const TAdvCellExtra *extra = model_->FindExtra(col, row);
    return extra && extra->hasCheckBox && extra->checked;
}

void TAdvGrid::SetCheckBoxState(int col, int row, bool checked) {
    TAdvCellExtra &extra = model_->Extra(col, row);
    if (!extra.hasCheckBox)
        return;
    extra.checked = checked;
    Repaint(row);
}

// The way for a user's click or space key: it needs an editable cell and reports the change.
// SetCheckBoxState is the way for the program; it checks no permission and emits nothing.
bool TAdvGrid::ToggleCheckBox(int col, int row) {
    if (!HasCheckBox(col, row) || !CanEdit(col, row))
        return false;
    TAdvCellExtra &extra = model_->Extra(col, row);
    extra.checked = !extra.checked;
    Repaint(row);
    // Emitted after the state is stored, so a receiver that asks CheckBoxState gets the new value.
    emit checkBoxClicked(col, row, extra.checked);
    return true;
}

void TAdvGrid::MergeCells(int col, int row, int cols, int rows) {
    // Testing the first and last cell covers the whole rectangle. MergeCells(2, 1, 3, 1) covers
    // columns 2 to 4 of the first data row, so the last cell tested is (4, 1).
    if (row < 1 || !model_->IsValid(col, row) || !model_->IsValid(col + cols - 1, row + rows - 1) || cols < 1 ||
        rows < 1)
        throw std::out_of_range("TAdvGrid::MergeCells: span outside the data rows");
    // Qt takes the row before the column and the row count before the column count, the reverse of
    // this method.
    setSpan(row - 1, col, rows, cols);
    if (frozen_ && col < frozenCols_)
        frozen_->setSpan(row - 1, col, rows, cols);
}

void TAdvGrid::SplitAllCells() {
    clearSpans();
    if (frozen_)
        frozen_->clearSpans();
}

// The flag and the triggers go together: the triggers let Qt open an editor, while the flag makes
// CanEdit allow it and also governs the check boxes.
void TAdvGrid::SetEditing(bool on) {
    editing_ = on;
    setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed)
                       : QAbstractItemView::NoEditTriggers);
    if (frozen_)
        frozen_->setEditTriggers(editTriggers());
}

void TAdvGrid::SetCanEditHandler(CanEditHandler handler) {
    canEdit_ = std::move(handler);
}

void TAdvGrid::SetValidateHandler(ValidateHandler handler) {
    validate_ = std::move(handler);
}

void TAdvGrid::SetColEditor(int col, TAdvEditor editor) {
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("TAdvGrid::SetColEditor: column outside the grid");
    colEditor_[std::size_t(col)] = editor;
}

TAdvEditor TAdvGrid::ColEditor(int col) const {
    if (col < 0 || col >= int(colEditor_.size()))
        return TAdvEditor::Text;
    return colEditor_[std::size_t(col)];
}

// The handler is asked last, so it never sees the header, a fixed column or a cell outside the
// grid. Without a handler the remaining cells can be edited.
bool TAdvGrid::CanEdit(int col, int row) const {
    if (!editing_ || row < 1 || col < fixedCols_ || !model_->IsValid(col, row))
        return false;
    return !canEdit_ || canEdit_(col, row);
}

void TAdvGrid::SetRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (frozen_)
        frozen_->setSelectionBehavior(selectionBehavior());
}

void TAdvGrid::SetShowSelection(bool on) {
    showSelection_ = on;
    RepaintCells();
}

// Returns 0 when there is no current cell. That is no clash with the header, which can never be
// current.
int TAdvGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TAdvGrid::Col() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

// Row 0 or a row outside the grid clears the selection, which SelectCell relies on for its own bad
// input.
void TAdvGrid::SelectRow(int row) {
    if (row <= 0 || row >= RowCount()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    // Keeps the current column but moves out of the fixed ones: with one fixed column and nothing
    // selected, column 1 is chosen. The next line holds the result inside the grid.
    const int col = std::max(Col(), fixedCols_);
    SelectCell(std::min(col, ColCount() - 1), row);
}

void TAdvGrid::SelectCell(int col, int row) {
    if (row <= 0 || !model_->IsValid(col, row)) {
        SelectRow(0);
        return;
    }
    setCurrentIndex(model_->index(row - 1, col));
}

void TAdvGrid::SortRows(const QList<TAdvSortKey> &keys) {
    const int dataRows = RowCount() - 1;
    // Holds grid row numbers starting at 1, as Cell expects them. The floor of 0 covers a grid
    // without even a header row.
    std::vector<int> order(std::size_t(std::max(0, dataRows)));
    for (int i = 0; i < dataRows; ++i)
        order[std::size_t(i)] = i + 1;
    auto compare = [this, &keys](int a, int b) {
        for (const TAdvSortKey &key : keys) {
            const QString ta = Cell(key.col, a);
            const QString tb = Cell(key.col, b);
            double na = 0, nb = 0;
            int c;
            // Two numbers compare by value, so "9" comes before "1,000", which text order would
            // reverse.
            if (ReadNumber(ta, &na) && ReadNumber(tb, &nb))
                c = na < nb ? -1 : (na > nb ? 1 : 0);
            else
                c = ta.compare(tb);
            if (c != 0)
                return key.ascending ? c < 0 : c > 0;
        }
        return false;
    };
    // Rows that are equal in all keys keep their present order, so sorting by one column and then
    // another leaves the first order within equal values.
    std::stable_sort(order.begin(), order.end(), compare);
    model_->ReorderDataRows(order);
    RepaintCells();
}

void TAdvGrid::OnHeaderClicked(int col) {
    if (clickSort_) {
        // A second click on the same column reverses the order; another column starts ascending.
        // Clicks on 3, 3, 5, 3 sort ascending, descending, ascending, ascending.
        lastSortAscending_ = col == lastSortCol_ ? !lastSortAscending_ : true;
        lastSortCol_ = col;
        SortRows({TAdvSortKey{col, lastSortAscending_}});
    }
    // Sent after sorting, so a receiver already sees the new row order. Row 0 tells it that the
    // header was clicked.
    emit cellClicked(col, 0);
    if (clickSort_)
        emit clickSorted(col);
}

// The header's rectangle is in header coordinates and a data cell's in viewport coordinates, so
// the two cannot be compared directly. For a merged cell visualRect covers the whole span.
QRect TAdvGrid::CellRect(int col, int row) const {
    if (row == 0) {
        const QHeaderView *header = horizontalHeader();
        return QRect(header->sectionViewportPosition(col), 0, header->sectionSize(col), header->height());
    }
    return visualRect(model_->index(row - 1, col));
}

QSize TAdvGrid::TextSize(int col, int row) const {
    const TAdvCell *cell = model_->Find(col, row);
    if (!cell || cell->text.isEmpty())
        return QSize(0, 0);
    const QFont font = (row == 0 && fixedFont_) ? *fixedFont_ : this->font();
    // Plain text needs the same room under any alignment, so the cost of CellStyle and its handler
    // is spent on markup alone.
    const Qt::Alignment alignment =
        AdvGridHtml::IsHtml(cell->text) ? CellStyle(col, row).alignment & Qt::AlignHorizontal_Mask : Qt::Alignment();
    const QSizeF need = html_->Measure(cell->text, font, alignment);
    // A cell is drawn inside the grid line at its right and bottom edge.
    const int line = showGrid() ? 1 : 0;
    // Rounds up and adds the margins of TextArea. A text of 50.2 x 14 with grid lines needs 51 + 4
    // + 1 = 56 by 14 + 2 + 1 = 17 pixels.
    return QSize(qCeil(need.width()) + 2 * kTextMargin + line, qCeil(need.height()) + 2 + line);
}

bool TAdvGrid::TextFits(int col, int row) const {
    const QSize need = TextSize(col, row);
    if (need.isEmpty())
        return true;
    int width = 0;
    int height = 0;
    if (row == 0) {
        width = ColWidth(col);
        height = horizontalHeader()->height();
    } else {
        // A merged cell may use the room of its whole span: columns of 30 and 50 give 80. Hidden
        // columns add 0, and qMax guards the count for a cell without a span.
        for (int c = col; c < col + qMax(1, columnSpan(row - 1, col)); ++c)
            width += ColWidth(c);
        for (int r = row; r < row + qMax(1, rowSpan(row - 1, col)); ++r)
            height += RowHeight(r);
    }
    return need.width() <= width && need.height() <= height;
}

void TAdvGrid::SetMarkCutText(bool on) {
    markCutText_ = on;
    RepaintCells();
    RepaintHeader();
}

// Repeats the cutting done in PaintText, with the same font and text area, so the result is what
// the user sees. Markup is returned unchanged because it is never cut with "…".
QString TAdvGrid::ShownText(int col, int row) const {
    const QString text = Cell(col, row);
    if (AdvGridHtml::IsHtml(text))
        return text;
    if (!markCutText_ || text.isEmpty())
        return PlainLines(text);
    const QFont font = (row == 0 && fixedFont_) ? *fixedFont_ : this->font();
    return CutLines(PlainLines(text), font, TextArea(CellRect(col, row)).width());
}

QString TAdvGrid::CutTextToolTip(int col, int row) const {
    const QString text = Cell(col, row);
    if (!markCutText_ || text.isEmpty() || AdvGridHtml::IsHtml(text))
        return QString();
    const QString whole = PlainLines(text);
    // The first test finds lines cut at the right; TextFits also finds a text with more lines than
    // the cell's height can show. An empty result means no tool tip.
    return ShownText(col, row) != whole || !TextFits(col, row) ? whole : QString();
}

void TAdvGrid::keyPressEvent(QKeyEvent *event) {
    // Handled before the base class, which would otherwise open an editor on the key press. While
    // an editor is open the space belongs to its text.
    if (event->key() == Qt::Key_Space && state() != QAbstractItemView::EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && HasCheckBox(current.column(), current.row() + 1)) {
            ToggleCheckBox(current.column(), current.row() + 1);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TAdvGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    // Enter in a line edit closes it with SubmitModelCache. Other endings, such as Tab or Escape,
    // keep Qt's behaviour.
    if (!enterMovesDown_ || hint != QAbstractItemDelegate::SubmitModelCache) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // The base class closes the editor without a hint, so it does not move by itself; the step
    // down comes afterwards and stops at the last row.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() + 1 < model_->rowCount())
        setCurrentIndex(model_->index(current.row() + 1, current.column()));
}

// Draws in a fixed order: background, picture, check box, text, so each lies over the ones before.
// A cell unknown to the model is left unpainted.
void TAdvGrid::PaintCell(QPainter *painter, const QRect &rect, int col, int row, bool selected) const {
    const TAdvCell *cell = model_->Find(col, row);
    if (!cell)
        return;
    TAdvCellStyle style = CellStyle(col, row);
    // Fixed columns keep their own colours even in a selected row. The highlight replaces the
    // cell's colours after CellStyle, so it also wins over the style handler.
    if (selected && showSelection_ && row > 0 && col >= fixedCols_) {
        style.background = palette().color(QPalette::Highlight);
        style.foreground = palette().color(QPalette::HighlightedText);
    }
    painter->save();
    // A picture with no fitting applied may be larger than the cell and would otherwise run into
    // its neighbours.
    painter->setClipRect(rect);
    painter->fillRect(rect, style.background);
    const QFont font = (row == 0 && fixedFont_) ? *fixedFont_ : this->font();

    const TAdvCellExtra *extra = cell->extra.get();
    if (extra && extra->picture && !extra->picture->pixmap.isNull()) {
        const TAdvCellPicture &pic = *extra->picture;
        const QRect area = rect.adjusted(pic.margin, pic.margin, -pic.margin, -pic.margin);
        // A 64-pixel pixmap with a device pixel ratio of 2 counts as 32 here, so it keeps its
        // intended size on dense screens.
        QSize size = pic.pixmap.deviceIndependentSize().toSize();
        // The aspect ratio is kept in both modes. In an area of 40 x 40 a picture of 100 x 50
        // becomes 40 x 20 either way, while one of 20 x 10 grows to 40 x 20 with Stretch and stays
        // as it is with Shrink.
        if (pic.fit == TAdvPictureFit::Stretch ||
            (pic.fit == TAdvPictureFit::Shrink && (size.width() > area.width() || size.height() > area.height())))
            size.scale(area.size(), Qt::KeepAspectRatio);
        const QRect target = QStyle::alignedRect(layoutDirection(), pic.alignment, size, area);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, pic.pixmap);
    }
    if (extra && extra->hasCheckBox) {
        QStyleOptionButton option;
        option.initFrom(this);
        const int side = QWidget::style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const Qt::Alignment h = style.alignment & Qt::AlignHorizontal_Mask;
        // Without a horizontal alignment in the style the box is centred; vertically it is centred
        // in any case.
        option.rect = QStyle::alignedRect(layoutDirection(), (h ? h : Qt::AlignHCenter) | Qt::AlignVCenter,
                                          QSize(side, side), rect);
        option.state = QStyle::State_Enabled | (extra->checked ? QStyle::State_On : QStyle::State_Off);
        // Boxes are greyed just while editing is on, to tell the locked ones apart. In a grid used
        // for display they keep their normal look.
        if (!CanEdit(col, row) && editing_)
            option.state &= ~QStyle::State_Enabled;
        QWidget::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
    }
    if (!cell->text.isEmpty())
        PaintText(painter, rect, cell->text, font, style);
    painter->restore();
}

void TAdvGrid::PaintText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                         const TAdvCellStyle &style) const {
    const QRect area = TextArea(rect);
    if (!AdvGridHtml::IsHtml(text)) {
        QString shown = PlainLines(text);
        if (markCutText_)
            shown = CutLines(shown, font, area.width());
        painter->setFont(font);
        painter->setPen(style.foreground);
        painter->drawText(area, int(style.alignment), shown);
        return;
    }
    // The width, colour, font and alignment are part of the key because the document is built with
    // them. The cell's height is not, since the vertical position is worked out at each painting.
    const QString key = text + QChar(0x1F) + QString::number(area.width()) + QChar(0x1F) +
                        QString::number(style.foreground.rgba()) + QChar(0x1F) + font.key() + QChar(0x1F) +
                        QString::number(int(style.alignment));
    HtmlCache::Entry *entry = html_->cache.object(key);
    if (!entry) {
        entry = new HtmlCache::Entry;
        entry->layout = AdvGridHtml::Build(entry->doc, text, font, style.foreground,
                                           style.alignment & Qt::AlignHorizontal_Mask);
        entry->doc.setTextWidth(area.width());
        // The cache takes ownership here. The entry can still be used below because its cost of 1
        // is far under the cache's limit.
        html_->cache.insert(key, entry);
    }
    // A vertical alignment given in the markup wins over the cell's style. With neither centre nor
    // bottom the text stays at the top.
    const Qt::Alignment vertical =
        entry->layout.vertical ? entry->layout.vertical : (style.alignment & Qt::AlignVertical_Mask);
    const qreal height = entry->doc.size().height();
    qreal y = area.top();
    if (vertical & Qt::AlignVCenter)
        y += (area.height() - height) / 2;
    else if (vertical & Qt::AlignBottom)
        y += area.height() - height;
    // The shift is undone by the restore() at the end of PaintCell, so this method must be called
    // between its save() and restore().
    painter->translate(area.left(), y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, style.foreground);
    // The clip is in the document's coordinates, whose origin is now at y. With the area's top at
    // 100 and y at 110 it begins at -10, which is again the top of the area.
    context.clip = QRectF(0, area.top() - y, area.width(), area.height());
    entry->doc.documentLayout()->draw(painter, context);
}
