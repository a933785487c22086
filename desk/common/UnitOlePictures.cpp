/*
 * Recognises a picture by its first eight bytes and decodes it into a 32-bit image without alpha.
 * The loaders form a chain: a file is opened as a stream, a stream is read whole into memory, and
 * LoadFromData detects the kind, picks the decoder and decodes. The members change only after
 * decoding has succeeded, which is what keeps the earlier picture on failure. For kinds that can
 * be transparent, a key colour stands in for the transparent pixels.
 */
#include "desk/common/UnitOlePictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr int kHeadSize = 8;

// Built byte by byte, so the result depends neither on the machine's byte order nor on alignment;
// the caller ensures that four bytes exist from offset on.
quint32 LittleEndian32(const QByteArray &bytes, int offset) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// The QImageReader format of a loadable kind; empty for kinds Qt cannot decode.
QByteArray ReaderFormat(TPictureKind kind) {
    switch (kind) {
    case TPictureKind::Jpeg:
        return "jpeg";
    case TPictureKind::Gif:
        return "gif";
    case TPictureKind::Bitmap:
        return "bmp";
    case TPictureKind::Icon:
        return "ico";
    case TPictureKind::Cursor:
        return "cur";
    default:
        return {};
    }
}

// Decided by kind, not by pixels: a GIF without a transparent pixel is still flagged.
bool HasTransparency(TPictureKind kind) {
    return kind == TPictureKind::Gif || kind == TPictureKind::EnhancedMetafile ||
           kind == TPictureKind::PlaceableMetafile || kind == TPictureKind::Icon || kind == TPictureKind::Cursor;
}

} // namespace

TPictureKind DetectPictureKind(const QByteArray &head) {
    if (head.size() < kHeadSize)
        return TPictureKind::TooShort;
    const quint32 a = LittleEndian32(head, 0);
    const quint32 b = LittleEndian32(head, 4);
    switch (a) {
    // The first byte of the data is the lowest one here: FF D8 FF E0 reads as 0xE0FFD8FF.
    case 0xE0FFD8FF:
    case 0xE1FFD8FF:
        return TPictureKind::Jpeg;
    case 0x38464947: // "GIF8"
        return TPictureKind::Gif;
    case 0x00000001:
        return TPictureKind::EnhancedMetafile;
    case 0x9AC6CDD7:
        return TPictureKind::PlaceableMetafile;
    case 0x00010000:
        return TPictureKind::Icon;
    case 0x00020000:
        return b == 0x20200001 ? TPictureKind::Cursor : TPictureKind::OtherIcon;
    case 0x00030000:
    case 0x00010100:
        return TPictureKind::OtherIcon;
    default:
        break;
    }
    // Only two bytes are the mark; the two after them vary from file to file, so a case on the
    // whole value could not match.
    if ((a & 0xFFFF) == 0x4D42) // "BM"
        return TPictureKind::Bitmap;
    return TPictureKind::Unsupported;
}

bool IsLoadablePictureKind(TPictureKind kind) {
    switch (kind) {
    case TPictureKind::Jpeg:
    case TPictureKind::Gif:
    case TPictureKind::Bitmap:
    case TPictureKind::EnhancedMetafile:
    case TPictureKind::PlaceableMetafile:
    case TPictureKind::Icon:
    case TPictureKind::Cursor:
        return true;
    default:
        return false;
    }
}

bool TOleBITMAP::LoadFromStream(QIODevice &stream) {
    const QByteArray head = stream.read(kHeadSize);
    if (head.size() < kHeadSize)
        return false;
    QByteArray data;
    // A seekable stream is reread from its start, wherever it stood; otherwise the eight bytes
    // already taken are put back in front.
    if (!stream.isSequential() && stream.seek(0))
        data = stream.readAll();
    else
        data = head + stream.readAll();
    return LoadFromData(data);
}

bool TOleBITMAP::LoadFromData(const QByteArray &data) {
    const TPictureKind kind = DetectPictureKind(data.left(kHeadSize));
    if (!IsLoadablePictureKind(kind))
        return false;
    const QByteArray format = ReaderFormat(kind);
    if (format.isEmpty())
        return false; // metafiles: no decoder on this platform
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;

    if (!HasTransparency(kind)) {
        image_ = decoded.convertToFormat(QImage::Format_RGB32);
        transparent_ = false;
        return true;
    }
    // Transparent pictures are drawn over the transparent colour, which is then the key
    // colour of the bitmap.
    if ((transparentColor_.rgb() & 0xFFFFFF) == 0xFFFFFF)
        transparentColor_ = QColor::fromRgb(kReplacementTransparent);
    // The colour is painted in here, so SetTransparentColor must be called before loading; a later
    // call changes only the reported colour.
    QImage opaque(decoded.size(), QImage::Format_RGB32);
    opaque.fill(transparentColor_);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, decoded);
    }
    image_ = opaque;
    transparent_ = true;
    return true;
}

bool TOleBITMAP::LoadFromFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadFromStream(file);
}
