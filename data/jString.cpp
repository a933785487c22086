/*
 * Trims Shift-JIS bytes in one forward pass, because a byte's role as lead or trail is known only
 * by walking from the start. JCharLength sets each step and IsJBlank judges the assembled code.
 */
#include "data/jString.h"

#include "platform/Sjis.h"

int JCharLength(const QByteArray &text, qsizetype pos) {
    if (pos + 1 < text.size() && Sjis::IsLeadByte(static_cast<unsigned char>(text.at(pos))) &&
        text.at(pos + 1) != '\0')
        return 2;
    return 1;
}

bool IsJBlank(int code) {
    return code <= 0x20 || code == 0x7F || code == 0x8140;
}

QByteArray JTrim(const QByteArray &text) {
    qsizetype start = -1;     // first non-blank character
    qsizetype end = 0;        // end of the last non-blank character
    for (qsizetype pos = 0; pos < text.size();) {
        const int len = JCharLength(text, pos);
        const int code = len == 2 ? static_cast<unsigned char>(text.at(pos)) * 256 +
                                        static_cast<unsigned char>(text.at(pos + 1))
                                  : static_cast<unsigned char>(text.at(pos));
        if (!IsJBlank(code)) {
            if (start < 0)
                start = pos;
            // Moves only on non-blank characters, so inner blanks are kept once more text follows:
            // " A B " ends with start 1 and end 4, giving "A B".
            end = pos + len;
        }
        pos += len;
    }
    if (start < 0)
        return QByteArray();
    return text.mid(start, end - start);
}
