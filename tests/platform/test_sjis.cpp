#include <gtest/gtest.h>

#include "platform/Sjis.h"
#include "tests/support/ChildProcess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>

TEST(Sjis, EncodesAndDecodesCp932) {
    bool ok = false;
    const QByteArray bytes = Sjis::Encode(QString::fromUtf8("山田ｾﾝ①"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bytes, QByteArray("\x8E\x52\x93\x63\xBE\xDD\x87\x40"));
    EXPECT_EQ(Sjis::Decode(bytes, &ok), QString::fromUtf8("山田ｾﾝ①"));
    EXPECT_TRUE(ok);
}

TEST(Sjis, LookAlikesMapToTheirCp932Forms) {
    bool ok = false;
    EXPECT_EQ(Sjis::Encode(QString(QChar(0x301C)), &ok), QByteArray("\x81\x60"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Sjis::Encode(QString(QChar(0x2212)), &ok), QByteArray("\x81\x7C"));
    EXPECT_TRUE(ok);
}

TEST(Sjis, StrictFailsAndLossyReplaces) {
    bool ok = true;
    EXPECT_TRUE(Sjis::Encode(QString::fromUtf8("a😀b"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(Sjis::EncodeLossy(QString::fromUtf8("a😀b")), QByteArray("a\x81\x48" "b"));
    ok = true;
    EXPECT_TRUE(Sjis::Decode(QByteArray("a\x81"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(Sjis::DecodeLossy(QByteArray("a\xA0" "b")), QString::fromUtf8("a？b"));
}

// ASCII text, read and written without the converter, is what the converter makes of it:
// every ASCII byte alone reads as the converter reads it beside a two-byte character.
TEST(Sjis, AsciiIsTheSameWithAndWithoutTheConverter) {
    QByteArray ascii;
    for (int c = 0; c < 0x80; ++c)
        ascii.append(static_cast<char>(c));
    const QByteArray kanji("\x8E\x52", 2); // 山
    bool ok = false;
    const QString throughConverter = Sjis::Decode(ascii + kanji, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(throughConverter.size(), 0x81);
    EXPECT_EQ(Sjis::Decode(ascii, &ok), throughConverter.chopped(1));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Sjis::Encode(throughConverter.chopped(1), &ok), ascii);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Sjis::Encode(throughConverter, &ok), ascii + kanji);
}

namespace {

// Takes every descriptor the process may still open (the limit lowered to the lowest free
// one); gives them back when it goes.
class TNoFreeDescriptor {
public:
    TNoFreeDescriptor() {
        ::getrlimit(RLIMIT_NOFILE, &limit_);
        const int lowest = ::dup(0);
        if (lowest >= 0)
            ::close(lowest);
        const rlimit none{rlim_t(lowest), limit_.rlim_max};
        taken_ = lowest >= 0 && ::setrlimit(RLIMIT_NOFILE, &none) == 0 && ::dup(0) < 0;
    }
    ~TNoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &limit_); }
    bool Taken() const { return taken_; }

private:
    rlimit limit_ {};
    bool taken_ = false;
};

} // namespace

// A process that never converted before: with no descriptor free (the converters' modules
// cannot be loaded from the disk now) it still converts both ways.
TEST(SjisChild, DISABLED_ConvertsWithNoFreeDescriptor) {
    const char *said = "converted";
    try {
        const TNoFreeDescriptor full;
        bool encoded = false, decoded = false;
        const QByteArray bytes = Sjis::Encode(QString::fromUtf8("山田"), &encoded);
        const QString text = Sjis::Decode(QByteArray("\x8E\x52\x93\x63"), &decoded);
        if (!full.Taken())
            said = "descriptors-left";
        else if (!encoded || !decoded || bytes != QByteArray("\x8E\x52\x93\x63") || text != QString::fromUtf8("山田"))
            said = "wrong";
    } catch (const std::exception &) {
        said = "threw";
    }
    TestSupport::TChildProcess::Say(said);
}

TEST(Sjis, AProcessWithNoFreeDescriptorStillConverts) {
    TestSupport::TChildProcess child(QStringLiteral("SjisChild.DISABLED_ConvertsWithNoFreeDescriptor"));
    EXPECT_TRUE(child.Said("converted")) << child.Process().readAllStandardOutput().toStdString();
    EXPECT_TRUE(child.Finish());
}
