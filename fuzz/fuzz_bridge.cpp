// The betting bridge's readers and converters: the page helpers over a page's text, the
// web document over a response body, the bet and WIN5 bet converters over the caller's
// bet records and the vote-log record over a site's bet code. Oracles: a page's lines hold
// every byte of it but its line breaks; a figure read after a minus sign is never
// positive; the document's CP932 texts are CP932; a converted run sends only codes of ASCII
// letters and digits of the code's length (27, WIN5 35), one for each record of the run,
// and every code sent can be written to the vote log; only a code of 27 characters makes
// a vote-log record.
#include <fuzzer/FuzzedDataProvider.h>

#include <QUrl>
#include <cstdio>
#include <exception>
#include <functional>

#include "bridge/ClassIpatLog.h"
#include "bridge/ClassTohyoConverter.h"
#include "bridge/UnitTohyoPages.h"
#include "bridge/ClassWin5TohyoConverter.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/UnitIpatVoteLog.h"
#include "bridge/UnitIpatWin5VoteLog.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/Sjis.h"
#include "platform/browser/WebDocument.h"

using FuzzSupport::Check;

namespace {

class TNullLog : public TIpatLog {
public:
    void WriteLog(const QString &, bool) override {}
};

QByteArray Bytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

void FuzzPage(FuzzedDataProvider &in) {
    const QByteArray first = Bytes(in.ConsumeRandomLengthString(16));
    const QByteArray second = Bytes(in.ConsumeRandomLengthString(16));
    const QByteArray page = Bytes(in.ConsumeRemainingBytesAsString());
    GetTohyoErrorCode(page);
    // The lines hold every byte of the page but its breaks (CR LF, CR or LF), in order.
    const QList<QByteArray> lines = SplitLines(page);
    QByteArray text = page;
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text.endsWith('\n'))
        text.chop(1);
    Check(lines.join('\n') == text, "the page's lines hold the page", QString::fromLatin1(page.toHex()));
    const QByteArray between = GetBetweenStr(page, first, second);
    if (!between.isEmpty())
        Check(page.contains(first + between + second), "the text between two marks stands between them");
    for (const QByteArray &line : lines) {
        const QByteArray figure = GetBetweenStr(line, first, second);
        qsizetype digit = 0;
        while (digit < figure.size() && (figure.at(digit) < '0' || figure.at(digit) > '9'))
            ++digit;
        try {
            const int value = ExtractNumber(figure);
            if (digit > 0 && digit < figure.size() && figure.at(digit - 1) == '-')
                Check(value <= 0, "a figure read after a minus sign is never positive", QString::fromLatin1(figure));
        } catch (const TIpatNumberError &) {
        }
    }
    GetErrorCaption(in.ConsumeIntegral<qint64>());
}

void FuzzDocument(FuzzedDataProvider &in) {
    const QByteArray contentType = Bytes(in.ConsumeRandomLengthString(48));
    const QByteArray body = Bytes(in.ConsumeRemainingBytesAsString());
    const TWebDocument doc =
        TWebDocument::Parse(QUrl(QStringLiteral("https://ipat.example.test/cgi-bin/x")), body, contentType);
    for (const QByteArray &sjis : {doc.TitleSjis(), doc.BodyInnerHtmlSjis(), doc.BodyOuterHtmlSjis(),
                                   doc.DocumentInnerHtmlSjis()}) {
        bool ok = false;
        Sjis::Decode(sjis, &ok);
        Check(ok, "the document's CP932 texts are CP932");
    }
}

// A bet record around a valid one (template), with fuzzed characters at fuzzed places,
// now and then a character short, empty or a character long.
QString Record(FuzzedDataProvider &in, const QString &valid) {
    QString rec = valid;
    const int changes = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < changes; ++i) {
        const int pos = in.ConsumeIntegralInRange<int>(0, int(rec.size()) - 1);
        static const char16_t kChars[] = u"0123456789ABCDEFaz-+ \u3042\uFF11";
        rec[pos] = QChar(kChars[in.ConsumeIntegralInRange<size_t>(0, std::size(kChars) - 2)]);
    }
    const int cut = in.ConsumeIntegralInRange<int>(0, 20);
    if (cut == 1)
        rec.chop(1);
    else if (cut == 2)
        rec.clear();
    else if (cut == 3)
        rec += QLatin1Char('0');
    return rec;
}

// One converter: its valid record, its code length, the vote-log record of a code.
struct TConverterCase {
    QString validRecord;
    int recordLength;
    int codeLength;
    std::function<int(const QStringList &bets, QStringList &pages)> convert;
    std::function<void(const QString &code)> logRecord; // throws when no record can be made
};

void FuzzConverter(FuzzedDataProvider &in, const TConverterCase &c) {
    QStringList bets;
    const int count = in.ConsumeIntegralInRange<int>(0, 120);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
        bets << Record(in, c.validRecord);
    QStringList pages;
    const int rc = c.convert(bets, pages);
    if (qEnvironmentVariableIsSet("HANAREI_FUZZ_TRACE"))
        std::fprintf(stderr, "%d records: %d, %d pages\n", int(bets.size()), rc, int(pages.size()));
    if (rc != 0)
        return;
    // The run's pages hold every bet up to the first record that is not one and the bets
    // after an empty place on the run's last page (an empty record keeps its place as "0").
    int run = 0;
    while (run < bets.size() && bets.at(run).size() == c.recordLength)
        ++run;
    const qsizetype onPages = qMin<qsizetype>(bets.size(), qsizetype(run + TohyoPages::kPageSize - 1) / TohyoPages::kPageSize * TohyoPages::kPageSize);
    int expected = 0;
    for (qsizetype i = 0; i < onPages; ++i)
        expected += bets.at(i).isEmpty() ? 0 : 1;
    int sent = 0;
    for (const QString &page : pages) {
        for (const QString &entry : page.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QString code = entry.section(QLatin1Char('='), 1);
            if (code == QLatin1String("0"))
                continue;
            ++sent;
            const QByteArray bytes = Sjis::EncodeLossy(code);
            bool plain = bytes.size() == c.codeLength;
            for (char ch : bytes)
                plain = plain && ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'));
            Check(plain, "a code sent is ASCII letters and digits of its length", code);
            try {
                c.logRecord(code);
            } catch (const std::exception &e) {
                Check(false, "every code sent can be written to the vote log", code + QLatin1Char(' ') + e.what());
            }
        }
    }
    Check(sent == expected, "one code is sent for each record of the run",
          QStringLiteral("%1 records, %2 codes").arg(expected).arg(sent));
}

TConverterCase BetConverter(TIpatLog &log) {
    return {QStringLiteral("1121905110") + QStringLiteral("6") + QString(54, QLatin1Char('0')) +
                QStringLiteral("00003") + QStringLiteral("0") + QStringLiteral("0"),
            TTohyoConverter::kRecordLength, TTohyoConverter::kCodeLength,
            [&log](const QStringList &bets, QStringList &pages) {
                TTohyoConverter conv(log);
                const int rc = conv.ConvertTohyoParam(bets);
                pages = conv.PageTexts();
                return rc;
            },
            [&log](const QString &code) {
                MakeTohyoLogRecord(code, QStringLiteral("0001"), QStringLiteral("10:00"), QStringLiteral("AB12CD34"),
                                   QDate(2026, 12, 17), VoteLogTag(false, 0, 0), log);
            }};
}

TConverterCase Win5Converter(TIpatLog &log) {
    return {QStringLiteral("1") + QString(10, QLatin1Char('x')) + QStringLiteral("1") + QString(89, QLatin1Char('0')) +
                QStringLiteral("0002") + QStringLiteral("00"),
            TWin5TohyoConverter::kRecordLength, TWin5TohyoConverter::kCodeLength,
            [&log](const QStringList &bets, QStringList &pages) {
                TWin5TohyoConverter conv(log);
                const int rc = conv.ConvertWin5TohyoParam(bets);
                pages = conv.PageTexts();
                return rc;
            },
            [&log](const QString &code) {
                MakeWin5TohyoLogRecord(code, QStringLiteral("0001"), QStringLiteral("10:00"), QStringLiteral("AB12CD34"),
                                       QDate(2026, 12, 17), 1, Win5VoteLogTag(false, 0, 0), log);
            }};
}

void FuzzVoteLogRecord(FuzzedDataProvider &in) {
    const QString code = QString::fromLatin1(Bytes(in.ConsumeRandomLengthString(40)));
    TNullLog log;
    try {
        const QString rec = MakeTohyoLogRecord(code, QStringLiteral("0001"), QStringLiteral("10:00"),
                                               QStringLiteral("AB12CD34"), QDate(2026, 12, 17),
                                               VoteLogTag(false, 0, 0), log);
        Check(code.size() == 27, "only a code of 27 characters makes a record", code);
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::AppDir();
    FuzzedDataProvider in(data, size);
    TNullLog log;
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: FuzzPage(in); break;
    case 1: FuzzDocument(in); break;
    case 2: FuzzConverter(in, BetConverter(log)); break;
    case 3: FuzzVoteLogRecord(in); break;
    default: FuzzConverter(in, Win5Converter(log)); break;
    }
    return 0;
}
