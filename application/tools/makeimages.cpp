// Draws the two bitmap resources of the editor at their exact sizes and
// writes them into the given images directory:
//   logo.png                    499 x 129, the picture of the About window
//   checkbox_indeterminate.png   14 x 14, the partly-set mark of a check box
// The PNGs are kept in the repository; run this after changing the artwork:
//   QT_QPA_PLATFORM=offscreen makeimages application/src/images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

const QColor ink(0x1f, 0x4e, 0x79);

QImage logo(const QString &iconPath)
{
    QImage image(499, 129, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(iconPath).render(&painter, QRectF(8, 8, 113, 113));
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(72);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(ink);
    painter.drawText(QRectF(140, 0, 359, 96), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quodex"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(18);
    painter.setFont(subtitle);
    painter.drawText(QRectF(144, 90, 355, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("an editor for letters and their edition"));
    return image;
}

QImage indeterminateMark()
{
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, 13, 13);
    painter.fillRect(3, 6, 8, 2, ink);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeimages IMAGES_DIRECTORY\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool written = logo(dir.filePath(QStringLiteral("logo_icon.svg"))).save(dir.filePath(QStringLiteral("logo.png")))
        && indeterminateMark().save(dir.filePath(QStringLiteral("checkbox_indeterminate.png")));
    if (!written)
        std::fprintf(stderr, "makeimages: cannot write into %s\n", argv[1]);
    return written ? 0 : 1;
}
