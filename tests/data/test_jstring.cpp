#include <gtest/gtest.h>

#include <string>

#include "data/jString.h"

namespace {

struct Case {
    const char *name;
    QByteArray text;
    QByteArray trimmed;
};

// 山 = 8E 52, 田 = 93 63, 太 = 91 BE, 郎 = 98 59, full-width blank = 81 40,
// 「 = 81 75, 院 = 89 40 (its trail byte is "@").
const QByteArray kBlank("\x81\x40", 2);
const QByteArray kYamada("\x8E\x52\x93\x63", 4);
const QByteArray kTaro("\x91\xBE\x98\x59", 4);

} // namespace

TEST(JTrim, TrimsCharacterByCharacter) {
    const Case cases[] = {
        {"names with full-width blanks", kBlank + kYamada + kBlank + kTaro + kBlank + " ",
         kYamada + kBlank + kTaro},
        {"ascii padding", QByteArray("  abc def   "), QByteArray("abc def")},
        {"controls and DEL", QByteArray("\t\r\n\x7F" "x\x01\x7F", 7), QByteArray("x")},
        {"only blanks", kBlank + "  " + kBlank + "\t", QByteArray()},
        {"empty", QByteArray(), QByteArray()},
        // A trail byte 0x81 followed by "@": the pair 81 40 must not read as a blank.
        {"trail 0x81 then @", QByteArray("\x88\x81@", 3), QByteArray("\x88\x81@", 3)},
        {"trail 0x81 then @ padded", QByteArray("\x88\x81@ ", 4), QByteArray("\x88\x81@", 3)},
        // 院 is 89 40: its trail byte "@" is 0x40, never confused with a blank byte.
        {"trail byte is @", QByteArray("\x89\x40 ", 3), QByteArray("\x89\x40", 2)},
        // A double-byte character whose trail byte is 0x20 does not exist; a lead byte
        // before a blank pairs with it and the pair is kept as one character.
        {"lead before blank", QByteArray("a\x81 ", 3), QByteArray("a\x81 ", 3)},
        {"final lone lead byte", QByteArray(" a\x81", 3), QByteArray("a\x81", 2)},
        {"lead before NUL stands alone", QByteArray("a\x81\0", 3), QByteArray("a\x81", 2)},
        {"half-width katakana", QByteArray(" \xBE\xDD ", 4), QByteArray("\xBE\xDD", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JTrim(c.text).toHex(' '), c.trimmed.toHex(' '));
    }
}

// The argument and the bytes behind it stay as they were: compared with a copy that
// shares nothing with them, through a non-const object (so an overload that trims in place
// would be chosen) and through bytes the argument does not own (so a write through its
// data pointer shows).
TEST(JTrim, LeavesTheArgumentAlone) {
    const QByteArray padded = " " + kYamada + kBlank + " ";
    const std::string before(padded.constData(), static_cast<size_t>(padded.size()));

    QByteArray text(padded.constData(), padded.size());
    EXPECT_EQ(JTrim(text), kYamada);
    EXPECT_EQ(std::string(text.constData(), static_cast<size_t>(text.size())), before);

    std::string raw = before;
    QByteArray borrowed = QByteArray::fromRawData(raw.data(), static_cast<qsizetype>(raw.size()));
    EXPECT_EQ(JTrim(borrowed), kYamada);
    EXPECT_EQ(raw, before);
    EXPECT_EQ(borrowed.size(), static_cast<qsizetype>(before.size()));
}
