#pragma once
// A one-line label that shows as much of its text as its width allows: a text that does not
// fit is cut with "…" and the whole text goes to the tooltip. A tail of the text (from a
// given position) can be kept whole, so that what ends a line (a distance, a figure) stays
// in sight and what comes before it gives way. Its size hint is the whole text, its least
// width "…" and the tail.
//
// It is no QLabel: its text is set only whole (SetFullText), so no caller can set a text
// that the next resize would replace with the cut of the old one. A QLabel inside draws
// what it shows; font and palette come from this widget.
#include <QWidget>

class QLabel;

class TElidedLabel : public QWidget {
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // text: the whole text; keepFrom: where the tail that is never cut begins (-1: none).
    void SetFullText(const QString &text, qsizetype keepFrom = -1);
    const QString &FullText() const { return full_; }
    // What is shown: the whole text, or its cut.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Fit();
    int Extra() const; // margins beside the text
    QString Tail() const;

    QLabel *shown_;
    QString full_;
    qsizetype keepFrom_ = -1;
};
