/*
 * Builds a modal dialog whose picture is painted in code, so no image file is needed. The
 * constructor lays the picture and the button in a white panel and puts the version label on top
 * of the picture; the button's click ends in accept(), which closes the dialog.
 */
#include "desk/app/FormAbout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ClassErrorLog.h"

namespace {

const char kCaption[] = "ハナレイ　バージョン情報";
const char kVersion[] = "Ver.1.0.2";

// The box's picture, drawn here: an evening sky over a green course with a white rail.
QPixmap SplashPicture() {
    // A new pixmap's pixels are undefined, so sky and turf must cover it between them: the sky
    // fills rows 0 to 219, and the turf's upper edge dips no lower than about y = 214.
    QPixmap pixmap(344, 329);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(20, 40, 110));
    sky.setColorAt(1, QColor(240, 140, 60));
    p.fillRect(0, 0, 344, 220, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120));
    // Drawn before the turf, which then hides the part of the disc below the horizon (it reaches
    // down to y = 224).
    p.drawEllipse(QPointF(250, 190), 34, 34);
    QPainterPath turf;
    turf.moveTo(0, 210);
    turf.cubicTo(110, 180, 230, 240, 344, 200);
    turf.lineTo(344, 329);
    turf.lineTo(0, 329);
    turf.closeSubpath();
    p.setBrush(QColor(40, 130, 60));
    p.drawPath(turf);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(0, 280, 344, 262);
    // Each post follows the rail's slope in integer arithmetic: at x = 190 the drop is 190 * 18 /
    // 344 = 9, so the post runs from y = 271 to 287.
    for (int x = 10; x < 344; x += 36)
        p.drawLine(x, 280 - x * 18 / 344, x, 296 - x * 18 / 344);
    return pixmap;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // The title is set beforehand because it labels the trace entry.
    if (ErrorLog)
        ErrorLog->Trace(windowTitle(), QStringLiteral("生成"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 4);

    auto *imgSplash = new QLabel(panel);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setPixmap(SplashPicture());
    // Resizes the label at once, so width() already gives 344 for the version text below, before
    // any layout has run.
    imgSplash->setFixedSize(imgSplash->pixmap().size());
    layout->addWidget(imgSplash, 0, Qt::AlignHCenter);

    // The version text lies over the picture, on a transparent background.
    auto *lblVersion = new QLabel(imgSplash);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPixelSize(19);
    font.setBold(true);
    lblVersion->setFont(font);
    lblVersion->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    lblVersion->setText(QString::fromLatin1(kVersion));
    // No layout manages this label, so its place is set by hand.
    lblVersion->setGeometry(0, 40, imgSplash->width(), 30);

    auto *btnOK = new QPushButton(QStringLiteral("閉じる"), panel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TfrmAbout::btnOKClick() {
    if (ErrorLog)
        ErrorLog->Trace(windowTitle(), QStringLiteral("「OK」ボタン"));
    accept();
}
