#pragma once
// Picture loading by content: the kind of a picture is read from its first eight bytes, not
// from the file name, and the picture is decoded with QImageReader (JPEG, GIF, bitmap, icon,
// cursor). TOleBITMAP holds the loaded picture; a load that fails leaves the earlier picture
// in place.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

class QIODevice;

enum class TPictureKind {
    TooShort,          // fewer than 8 bytes
    Jpeg,              // FF D8 FF E0 (JFIF) or FF D8 FF E1 (Exif)
    Gif,               // "GIF8"
    Bitmap,            // "BM"
    EnhancedMetafile,  // 01 00 00 00
    PlaceableMetafile, // D7 CD C6 9A
    Icon,              // 00 00 01 00
    Cursor,            // 00 00 02 00 followed by 01 00 20 20
    OtherIcon,         // other 00 00 02 00, 00 00 03 00, 00 01 01 00: not loaded
    Unsupported,       // anything else (PNG, RIFF, SVG, Flash, zlib, ...): not loaded
};

// The kind of the picture whose first bytes are head (at least 8 bytes are looked at).
TPictureKind DetectPictureKind(const QByteArray &head);
// True for the kinds the loader accepts.
bool IsLoadablePictureKind(TPictureKind kind);

class TOleBITMAP {
public:
    // The colour transparent pixels are drawn in: white by default. A transparent picture
    // whose transparent colour is white gets the colour 7F 01 FD (red, green, blue) instead,
    // so that the white of the picture stays white.
    static constexpr QRgb kReplacementTransparent = 0xFF7F01FD;

    // Loads the picture that starts at the stream's beginning (the stream is rewound).
    // Returns false, and keeps the earlier picture, when it is too short, of a kind that is
    // not loaded, or cannot be decoded.
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromData(const QByteArray &data);
    bool LoadFromFile(const QString &path);

    const QImage &Image() const { return image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool IsEmpty() const { return image_.isNull(); }
    // Set for GIF, metafile, icon and cursor pictures: pixels in TransparentColor() are
    // transparent.
    bool Transparent() const { return transparent_; }
    QColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(const QColor &color) { transparentColor_ = color; }

private:
    QImage image_;
    bool transparent_ = false;
    QColor transparentColor_ = QColor(Qt::white);
};
