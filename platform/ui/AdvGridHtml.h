#pragma once
// The HTML-like cell text of the grid: a small, forgiving subset of HTML.
//
// Understood: <body>, <p> and <div> (attributes align = left | center | right, valign = top |
// middle | bottom), <br>, <b>/<strong>, <i>/<em>, <u>, <span>, and <font> with size (points,
// not the HTML 1-7 scale), color ("#RRGGBB" or a colour name) and face. Entities &amp; &lt;
// &gt; &quot; &apos; &nbsp; and &#NNN; are decoded; a CR LF or LF in the text is a line break.
// Forgiving: attribute values with or without quotes, blanks around "=", ";" between
// attributes, closing tags in the wrong order (a closing tag ends only its own effect),
// closing tags never opened and tags never closed; unknown tags are skipped, a "<" without
// a closing ">" is text.
#include <QColor>
#include <QFont>
#include <QString>

class QTextDocument;

namespace AdvGridHtml {

// True when the cell text is markup: its first non-blank character is "<".
bool IsHtml(const QString &text);

struct Layout {
    // Horizontal alignment given by the markup (0 when it gives none).
    Qt::Alignment horizontal;
    // Vertical alignment given by the markup (0 when it gives none).
    Qt::Alignment vertical;
};

// Fills doc from the markup; baseFont and color are the cell's font and text colour,
// defaultAlignment the cell's horizontal alignment for paragraphs without align.
Layout Build(QTextDocument &doc, const QString &markup, const QFont &baseFont, const QColor &color,
             Qt::Alignment defaultAlignment);

// The plain text of the markup (tags dropped, entities decoded, <br> as "\n").
QString PlainText(const QString &markup);

} // namespace AdvGridHtml
