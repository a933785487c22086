/*
 * Checks how picture data is recognised, decoded and kept, and how a right-aligned edit takes
 * typed numbers. The picture tests make their bytes in memory, from a list or by encoding a filled
 * image, and pass them to DetectPictureKind or to a TOleBITMAP. One TOleBITMAP is often loaded
 * several times, since a good load must replace its picture and a failed one must leave it alone.
 * The edit tests need an active window, and their steps build on the text and focus left by the
 * step before.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "desk/common/UnitOlePictures.h"
#include "platform/ui/RightEdit.h"
#include "tests/support/UiClick.h"

namespace {

// Takes int so that values above 0x7F, such as 0xFF, can be listed beside characters; char(v)
// keeps the low eight bits. Zero bytes are kept, as nothing here stops at a terminator.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A failed save is recorded as a test failure, but the bytes are still returned, since a function
// with a result can't use ASSERT.
QByteArray Encode(const QImage &image, const char *format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return data;
}

// A new QImage holds undefined pixels until it is filled. RGB32 has no alpha, so the encoded
// pictures are opaque.
QImage Filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The classic 1 x 1 GIF whose only pixel is transparent.
const QByteArray kTransparentGif = Bytes({
    'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});

TEST(Pictures, KindFromTheFirstEightBytes) {
    // The literals carry an explicit length because a plain C string would end at its first zero
    // byte. The last row starts like the GIF row but has seven bytes, so the length decides before
    // the content does. Among the JPEG rows only the fourth byte differs: 0xE0 and 0xE1 are
    // accepted, 0xDB is not.
    const struct { const char *name; QByteArray head; TPictureKind kind; } cases[] = {
        {"jfif", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'}), TPictureKind::Jpeg},
        {"exif", Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 0x10, 'E', 'x'}), TPictureKind::Jpeg},
        {"jpeg other marker", Bytes({0xFF, 0xD8, 0xFF, 0xDB, 0, 0, 0, 0}), TPictureKind::Unsupported},
        {"gif", QByteArray("GIF89a\x01\x00", 8), TPictureKind::Gif},
        {"bitmap", QByteArray("BM\x36\x00\x00\x00\x00\x00", 8), TPictureKind::Bitmap},
        {"enhanced metafile", Bytes({1, 0, 0, 0, 0x6C, 0, 0, 0}), TPictureKind::EnhancedMetafile},
        {"placeable metafile", Bytes({0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0}), TPictureKind::PlaceableMetafile},
        {"icon", Bytes({0, 0, 1, 0, 1, 0, 16, 16}), TPictureKind::Icon},
        {"cursor", Bytes({0, 0, 2, 0, 1, 0, 0x20, 0x20}), TPictureKind::Cursor},
        {"cursor of another size", Bytes({0, 0, 2, 0, 1, 0, 16, 16}), TPictureKind::OtherIcon},
        {"icon kind 3", Bytes({0, 0, 3, 0, 1, 0, 16, 16}), TPictureKind::OtherIcon},
        {"png", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), TPictureKind::Unsupported},
        {"riff", QByteArray("RIFF\0\0\0\0", 8), TPictureKind::Unsupported},
        {"svg", QByteArray("<svg xml", 8), TPictureKind::Unsupported},
        {"seven bytes", QByteArray("GIF89a\x01", 7), TPictureKind::TooShort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectPictureKind(c.head), c.kind);
    }
    // Being recognised is not enough to be loaded: OtherIcon is a kind of its own and is still
    // refused.
    EXPECT_TRUE(IsLoadablePictureKind(TPictureKind::Cursor));
    EXPECT_FALSE(IsLoadablePictureKind(TPictureKind::OtherIcon));
    EXPECT_FALSE(IsLoadablePictureKind(TPictureKind::Unsupported));
}

TEST(Pictures, LoadsJpegAndBitmapAtTheirPixelSize) {
    TOleBITMAP bitmap;
    // JPEG is lossy, so only the size is compared here; the bitmap below is lossless and its
    // colour can be checked exactly.
    ASSERT_TRUE(bitmap.LoadFromData(Encode(Filled(96, 48, Qt::red), "JPEG")));
    EXPECT_EQ(bitmap.Width(), 96);
    EXPECT_EQ(bitmap.Height(), 48);
    EXPECT_FALSE(bitmap.Transparent());

    // The kind comes from the content: a bitmap read through a stream positioned elsewhere.
    QByteArray bmp = Encode(Filled(3, 2, Qt::green), "BMP");
    QBuffer stream(&bmp);
    stream.open(QIODevice::ReadOnly);
    // Past the leading BM, so a load that simply read on from here would not find the signature.
    stream.seek(10);
    ASSERT_TRUE(bitmap.LoadFromStream(stream));
    EXPECT_EQ(bitmap.Image().size(), QSize(3, 2));
    EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(Qt::green));
}

TEST(Pictures, TransparentGifGetsTheReplacementKeyColour) {
    TOleBITMAP bitmap;
    ASSERT_TRUE(bitmap.LoadFromData(kTransparentGif));
    EXPECT_TRUE(bitmap.Transparent());
    EXPECT_EQ(bitmap.TransparentColor(), QColor(0x7F, 0x01, 0xFD));
    EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(0x7F, 0x01, 0xFD));

    TOleBITMAP keyed;
    // Set before loading, because the load paints the transparent pixel with the key colour in
    // force; without it the default 7F01FD is used, as above.
    keyed.SetTransparentColor(QColor(0, 255, 0));
    ASSERT_TRUE(keyed.LoadFromData(kTransparentGif));
    EXPECT_EQ(keyed.TransparentColor(), QColor(0, 255, 0));
    EXPECT_EQ(keyed.Image().pixelColor(0, 0), QColor(0, 255, 0));
}

TEST(Pictures, FailedLoadsKeepTheEarlierPicture) {
    TOleBITMAP bitmap;
    ASSERT_TRUE(bitmap.LoadFromData(Encode(Filled(5, 4, Qt::blue), "BMP")));
    // The cases fail at different stages: the PNG on its kind, the short ones on their length, the
    // garbage JPEG only in the decoder, after its header was accepted, and the metafile for want
    // of a decoder.
    const struct { const char *name; QByteArray data; } cases[] = {
        {"png", Encode(Filled(8, 8, Qt::red), "PNG")},
        {"fewer than 8 bytes", QByteArray("BM\0\0\0\0\0", 7)},
        {"empty", QByteArray()},
        {"jpeg header, garbage body", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"metafile, no decoder", Bytes({0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case is const and QBuffer needs a modifiable array, hence the copy.
        QByteArray data = c.data;
        QBuffer stream(&data);
        stream.open(QIODevice::ReadOnly);
        EXPECT_FALSE(bitmap.LoadFromStream(stream));
        EXPECT_EQ(bitmap.Image().size(), QSize(5, 4));
        EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(Qt::blue));
    }
    EXPECT_FALSE(bitmap.LoadFromFile("/nonexistent/tweet.bmp"));
    EXPECT_EQ(bitmap.Image().size(), QSize(5, 4));
}

TEST(RightEdit, ShowsItsTextFlushRight) {
    TRightEdit edit(QStringLiteral("123"));
    // The alignment also carries vertical flags, which the mask removes before comparing.
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(edit.text(), "123");
    edit.setText("4567");
    EXPECT_EQ(edit.text(), "4567");
}

// A person clicks into a numeric field, or tabs to it, and types: the typed amount replaces
// the value shown ("0" becomes "100", not "1000"). A click in a field that has the focus
// places the cursor, so a value can still be corrected; a read-only field selects nothing.
TEST(RightEdit, TypingReplacesTheValueShownWhenTheFieldTakesTheFocus) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new TRightEdit(QStringLiteral("0"), &window);
    auto *second = new TRightEdit(QStringLiteral("0"), &window);
    auto *shown = new TRightEdit(QStringLiteral("0"), &window);
    shown->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(shown)})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    // Keyboard focus works only in an active window, so without one the remaining steps would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QString why;
    ASSERT_TRUE(TestSupport::ClickWhereDrawn(first, &why)) << why.toStdString();
    QTest::keyClicks(first, "100");
    EXPECT_EQ(first->text(), "100");
    // Four pixels from the right edge is behind the last digit, as the text is flush right. The
    // field already has the focus, so nothing is selected and the typed 0 is appended: 100 becomes
    // 1000.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
    QTest::keyClicks(first, "0");
    EXPECT_EQ(first->text(), "1000");

    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    QTest::keyClicks(second, "300");
    EXPECT_EQ(second->text(), "300");

    // The program gives the focus back (after refusing a value): typing replaces it.
    first->setFocus();
    // The field still held 1000; without the selection made on focus the digits would have been
    // added to it.
    QTest::keyClicks(first, "200");
    EXPECT_EQ(first->text(), "200");

    ASSERT_TRUE(TestSupport::ClickWhereDrawn(shown, &why)) << why.toStdString();
    EXPECT_FALSE(shown->hasSelectedText());
}

} // namespace
