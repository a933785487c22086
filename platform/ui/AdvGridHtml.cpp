/*
 * Turns a small HTML-like markup into a formatted QTextDocument or into plain text, and tells such
 * markup from ordinary cell text. Build and PlainText both run Scan, which splits the string in
 * one pass into text runs and tags and hands them over in source order through two callbacks.
 * Build keeps a stack of open inline elements for the character format and two flags that decide
 * when a new paragraph begins. Malformed input raises no error: unknown tags are skipped, and
 * unknown entities and unclosed tags stay as text.
 */
#include "platform/ui/AdvGridHtml.h"

#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace AdvGridHtml {

namespace {

// One parsed tag. The attributes are kept as raw text and searched by Attribute only when a
// handler needs one.
struct Tag {
    bool closing = false;
    QString name; // lower case
    QString attributes;
};

// One open inline element and the format change it brings.
struct Frame {
    QString name;
    // An empty optional means the element leaves that property to the elements around it, so a
    // span frame with nothing set changes nothing.
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<double> pointSize;
    std::optional<QColor> color;
    std::optional<QString> face;
};

QString Attribute(const QString &attributes, const QString &name) {
    // Three value forms, one capture group each: double-quoted, single-quoted and bare. The
    // closing quote is optional, so a value cut off before it is still read. Names are matched
    // whole: a search for align does not stop at valign.
    static const QRegularExpression re(
        QStringLiteral(R"(([A-Za-z_-]+)\s*=\s*(?:"([^"]*)\"?|'([^']*)'?|([^\s;>"']+)))"));
    auto it = re.globalMatch(attributes);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Only the group that took part in the match has a start position. An empty quoted value
        // therefore counts as found and gives an empty string.
        for (int i = 2; i <= 4; ++i)
            if (m.capturedStart(i) >= 0)
                return m.captured(i).trimmed();
        return {};
    }
    return {};
}

// No flags means missing or unknown, which lets Build test the result as a bool and fall back to
// the default.
Qt::Alignment HorizontalOf(const QString &value) {
    const QString v = value.toLower();
    if (v == QLatin1String("right"))
        return Qt::AlignRight;
    if (v == QLatin1String("center") || v == QLatin1String("centre") || v == QLatin1String("middle"))
        return Qt::AlignHCenter;
    if (v == QLatin1String("left"))
        return Qt::AlignLeft;
    return {};
}

Qt::Alignment VerticalOf(const QString &value) {
    const QString v = value.toLower();
    if (v == QLatin1String("top"))
        return Qt::AlignTop;
    if (v == QLatin1String("middle") || v == QLatin1String("center"))
        return Qt::AlignVCenter;
    if (v == QLatin1String("bottom"))
        return Qt::AlignBottom;
    return {};
}

// Decodes in a single pass and never rereads its own output, so "&amp;lt;" becomes the text "&lt;"
// and not "<".
QString DecodeEntities(const QString &text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // A name has at most 9 characters. Without a semicolon that near, the ampersand is
        // ordinary text, as in "a & b".
        if (semi < 0 || semi - i > 10) {
            out += c;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString decoded;
        if (name == QLatin1String("amp"))
            decoded = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            decoded = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            decoded = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            decoded = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            decoded = QStringLiteral("'");
        else if (name == QLatin1String("nbsp"))
            decoded = QString(QChar(0xA0));
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // The hexadecimal form is tested first because it also starts with "#": "&#x41;" and
            // "&#65;" both give "A".
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                decoded = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        // Null marks an entity that was not recognised. Only the ampersand is written here; the
        // following characters are copied by the next rounds.
        if (decoded.isNull()) {
            out += c;
            continue;
        }
        out += decoded;
        // The loop's own increment then steps past the semicolon.
        i = semi;
    }
    return out;
}

// Walks the markup: calls onText for each run of text and onTag for each tag.
template <typename TextFn, typename TagFn>
void Scan(const QString &markup, TextFn onText, TagFn onTag) {
    qsizetype i = 0;
    const qsizetype n = markup.size();
    while (i < n) {
        const qsizetype lt = markup.indexOf(QLatin1Char('<'), i);
        const qsizetype gt = lt < 0 ? -1 : markup.indexOf(QLatin1Char('>'), lt + 1);
        // Without a complete tag ahead, the whole rest is text, so "a < b" keeps its "<".
        if (lt < 0 || gt < 0) {
            onText(markup.mid(i));
            return;
        }
        if (lt > i)
            onText(markup.mid(i, lt - i));
        QString inner = markup.mid(lt + 1, gt - lt - 1).trimmed();
        Tag tag;
        if (inner.startsWith(QLatin1Char('/'))) {
            tag.closing = true;
            inner = inner.mid(1).trimmed();
        }
        // The name ends at the first character that is neither letter nor digit. For "<br/>" it is
        // "br", and the slash left in the attributes is dropped below.
        qsizetype e = 0;
        while (e < inner.size() && (inner.at(e).isLetterOrNumber()))
            ++e;
        tag.name = inner.left(e).toLower();
        tag.attributes = inner.mid(e);
        if (tag.attributes.endsWith(QLatin1Char('/')))
            tag.attributes.chop(1);
        // Comments and declarations such as "<!...>" have no name by this rule and vanish without
        // a callback.
        if (!tag.name.isEmpty())
            onTag(tag);
        i = gt + 1;
    }
}

bool IsInline(const QString &name) {
    return name == QLatin1String("b") || name == QLatin1String("strong") || name == QLatin1String("i") ||
           name == QLatin1String("em") || name == QLatin1String("u") || name == QLatin1String("font") ||
           name == QLatin1String("span");
}

bool IsBlock(const QString &name) {
    return name == QLatin1String("p") || name == QLatin1String("div");
}

QString NormaliseBreaks(const QString &text) {
    QString t = text;
    // CR LF must go first, or it would be handled as two characters. A line separator breaks the
    // line inside the paragraph, whereas QTextCursor would turn a line feed into a new paragraph.
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.remove(QLatin1Char('\r'));
    return t;
}

} // namespace

// Only spaces and tabs are skipped; empty or blank text is not markup.
bool IsHtml(const QString &text) {
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        return c == QLatin1Char('<');
    }
    return false;
}

Layout Build(QTextDocument &doc, const QString &markup, const QFont &baseFont, const QColor &color,
             Qt::Alignment defaultAlignment) {
    // The document is drawn and measured, never edited: no undo history is kept.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    doc.setDefaultFont(baseFont);
    // Qt's default margin would otherwise add to the measured size and shift the drawn text.
    doc.setDocumentMargin(0);
    Layout layout{{}, {}};

    QTextCharFormat base;
    base.setFont(baseFont);
    base.setForeground(color);

    std::vector<Frame> frames;
    // Applies the open elements from outermost to innermost, so the inner one wins: in a size 8
    // font inside a size 12 font the text gets 8, and 12 returns once the inner one closes.
    auto current = [&]() {
        QTextCharFormat f = base;
        for (const Frame &fr : frames) {
            if (fr.bold)
                f.setFontWeight(*fr.bold ? QFont::Bold : QFont::Normal);
            if (fr.italic)
                f.setFontItalic(*fr.italic);
            if (fr.underline)
                f.setFontUnderline(*fr.underline);
            if (fr.pointSize)
                f.setFontPointSize(*fr.pointSize);
            if (fr.color)
                f.setForeground(*fr.color);
            if (fr.face)
                f.setFontFamilies(QStringList{*fr.face});
        }
        return f;
    };

    QTextCursor cursor(&doc);
    QTextBlockFormat block;
    block.setAlignment(defaultAlignment & Qt::AlignHorizontal_Mask);
    cursor.setBlockFormat(block);
    // blockHasContent tells whether the current paragraph has text; pendingBlock, that it was
    // closed and the next text needs a new one.
    bool blockHasContent = false;
    bool pendingBlock = false;

    auto startBlock = [&](Qt::Alignment align) {
        // A paragraph is inserted only after one with content. "<p>a</p><p>b</p>" gives exactly
        // two: the first tag reuses the document's initial block, the second inserts one. The
        // format is set afresh, so the previous alignment does not carry over.
        if (blockHasContent || pendingBlock) {
            if (blockHasContent)
                cursor.insertBlock();
            blockHasContent = false;
        }
        pendingBlock = false;
        QTextBlockFormat f;
        f.setAlignment(align ? align : (defaultAlignment & Qt::AlignHorizontal_Mask));
        cursor.setBlockFormat(f);
    };

    auto insert = [&](const QString &text) {
        if (text.isEmpty())
            return;
        // Text directly after a closed paragraph, as the b in "<p>a</p>b", gets its own paragraph
        // with the default alignment.
        if (pendingBlock)
            startBlock({});
        cursor.insertText(text, current());
        blockHasContent = true;
    };

    // Entities are decoded before breaks are normalised, so a line feed written as "&#10;" also
    // becomes a line separator.
    Scan(
        markup, [&](const QString &text) { insert(NormaliseBreaks(DecodeEntities(text))); },
        [&](const Tag &tag) {
            if (tag.name == QLatin1String("br")) {
                if (!tag.closing)
                    insert(QString(QChar::LineSeparator));
                return;
            }
            if (IsBlock(tag.name)) {
                if (tag.closing) {
                    // The new paragraph is put off until something follows, so a closing tag at
                    // the end leaves no empty line.
                    pendingBlock = blockHasContent;
                    return;
                }
                const Qt::Alignment h = HorizontalOf(Attribute(tag.attributes, QStringLiteral("align")));
                const Qt::Alignment v = VerticalOf(Attribute(tag.attributes, QStringLiteral("valign")));
                // The first recognised value of each direction is reported for the cell as a
                // whole, while every block still gets its own horizontal alignment. The vertical
                // one has no effect on the document itself.
                if (h && !layout.horizontal)
                    layout.horizontal = h;
                if (v && !layout.vertical)
                    layout.vertical = v;
                startBlock(h);
                return;
            }
            if (!IsInline(tag.name))
                return; // body, html and unknown tags
            if (tag.closing) {
                // Closes the innermost open element of that name and leaves the others open: in
                // "<b><i>x</b>y</i>" the y stays italic. A closing tag without a partner is
                // ignored.
                for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                    if (it->name == tag.name) {
                        // Converts the reverse iterator to the forward one for the same element.
                        // The erase invalidates it, hence the break.
                        frames.erase(std::next(it).base());
                        break;
                    }
                return;
            }
            Frame frame;
            frame.name = tag.name;
            if (tag.name == QLatin1String("b") || tag.name == QLatin1String("strong"))
                frame.bold = true;
            else if (tag.name == QLatin1String("i") || tag.name == QLatin1String("em"))
                frame.italic = true;
            else if (tag.name == QLatin1String("u"))
                frame.underline = true;
            else if (tag.name == QLatin1String("font")) {
                bool ok = false;
                const double size = Attribute(tag.attributes, QStringLiteral("size")).toDouble(&ok);
                // A missing, non-numeric or out-of-range size, such as "12pt", keeps the
                // surrounding size; colour and face fall back likewise.
                if (ok && size > 0 && size < 200)
                    frame.pointSize = size;
                const QColor c = QColor::fromString(Attribute(tag.attributes, QStringLiteral("color")));
                if (c.isValid())
                    frame.color = c;
                const QString face = Attribute(tag.attributes, QStringLiteral("face"));
                if (!face.isEmpty())
                    frame.face = face;
            }
            frames.push_back(std::move(frame));
        });
    return layout;
}

QString PlainText(const QString &markup) {
    QString out;
    Scan(
        markup, [&](const QString &text) { out += DecodeEntities(text); },
        [&](const Tag &tag) {
            // Breaks come from br and from opening block tags, the latter only when the output is
            // neither empty nor already at a line start: "<p>a</p><p>b</p>" gives a, LF, b.
            if (tag.name == QLatin1String("br") && !tag.closing)
                out += QLatin1Char('\n');
            else if (IsBlock(tag.name) && !tag.closing && !out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char('\n');
        });
    return out;
}

} // namespace AdvGridHtml
