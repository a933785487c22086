#include "platform/CommaText.h"

namespace {

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; }

bool NeedsQuotes(const QString &item) {
    for (QChar c : item) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char(','))
            return true;
    }
    return false;
}

// Reads a quoted item starting at text[pos] == '"'; pos ends after the closing quote
// (or at the end when there is none). Doubled quotes inside stand for one. The text is
// a view, so a line cut short at a NUL is never copied per item.
QString ExtractQuoted(QStringView text, qsizetype &pos) {
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('"')) {
                out += QLatin1Char('"');
                pos += 2;
                continue;
            }
            ++pos;
            return out;
        }
        out += c;
        ++pos;
    }
    return out;
}

} // namespace

namespace CommaText {

QString Join(const QStringList &items) {
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QString &item = items.at(i);
        if (NeedsQuotes(item)) {
            QString quoted = item;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            out += item;
        }
    }
    return out;
}

QStringList Split(const QString &text) {
    QStringList items;
    qsizetype pos = 0;
    // A NUL ends the text as it ends a C string.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul >= 0 ? nul : text.size();
    const QStringView head = QStringView(text).left(end);
    while (pos < end && IsBlank(text.at(pos)))
        ++pos;
    while (pos < end) {
        if (text.at(pos) == QLatin1Char('"')) {
            items << ExtractQuoted(head, pos);
        } else {
            const qsizetype start = pos;
            while (pos < end && text.at(pos).unicode() > 0x20 && text.at(pos) != QLatin1Char(','))
                ++pos;
            items << text.mid(start, pos - start);
        }
        while (pos < end && IsBlank(text.at(pos)))
            ++pos;
        if (pos < end && text.at(pos) == QLatin1Char(',')) {
            if (pos + 1 >= end)
                items << QString();
            do {
                ++pos;
            } while (pos < end && IsBlank(text.at(pos)));
        }
    }
    return items;
}

} // namespace CommaText
