#pragma once
// Free helpers of the bridge: request bodies as post data, picking values out of page
// text, result-code captions and the classification of the site's error messages. Page
// text is CP932 bytes, so offsets and searches count Shift-JIS bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// A number in page text that does not fit an Integer.
class TIpatNumberError : public std::range_error {
public:
    explicit TIpatNumberError(const std::string &what) : std::range_error(what) {}
};

// The post data of a request body: its Shift-JIS bytes unchanged, no URL encoding.
QByteArray StrToPostData(const QString &text);

// The text after the first occurrence of first, up to the first occurrence of second
// anywhere in text; empty when first does not occur or that second does not lie after it.
QByteArray GetBetweenStr(const QByteArray &text, const QByteArray &first, const QByteArray &second);
QByteArray GetBetweenStr(const QByteArray &text, const QString &first, const QString &second);

// The lines of a page text, split at CR LF, CR or LF (a last line without its break
// included).
QList<QByteArray> SplitLines(const QByteArray &text);

// The digits of text, in order, read as a decimal number; 0 when there are none. A "-"
// just before the first digit (blanks between allowed) makes it negative. A magnitude
// beyond the Integer range throws TIpatNumberError.
int ExtractNumber(const QByteArray &text);

// The multi-line caption of a result code (empty for 0): screen, process and reason lines
// from the last seven decimal digits of the code's absolute value.
QString GetErrorCaption(qint64 code);

// The reason code of a site page's error message: -803, -804, -805, -899 or -900.
int GetTohyoErrorCode(const QByteArray &innerHtml);
