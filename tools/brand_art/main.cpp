// Makes the Windows artwork from the product's SVG at build time: the program's icon (every
// size Windows asks for, in one .ico) and the installer's header and welcome pictures.
//   vexlora-brand-art SVG OUT_DIR
// writes OUT_DIR/vexlora.ico, OUT_DIR/installer-header.bmp and OUT_DIR/installer-welcome.bmp.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <vector>

namespace {

QImage render(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// One icon image as Windows reads it below 256 px: a 32-bit DIB (bottom-up BGRA rows, the
// height doubled for the mask) followed by the 1-bit AND mask, which alpha makes unused.
QByteArray dibEntry(const QImage &image)
{
    const int size = image.width();
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(size * 2) << quint16(1) << quint16(32) << quint32(0)
        << quint32(size * size * 4 + maskStride * size) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x])) << quint8(qAlpha(row[x]));
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray bits(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
        }
        out.writeRawData(bits.constData(), bits.size());
    }
    return data;
}

QByteArray pngEntry(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

bool writeIcon(QSvgRenderer &svg, const QString &path)
{
    const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    std::vector<QByteArray> entries;
    for (const int size : sizes)
        entries.push_back(size >= 256 ? pngEntry(render(svg, size)) : dibEntry(render(svg, size)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(sizes.size());
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        out << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out.writeRawData(entry.constData(), int(entry.size()));
    return out.status() == QDataStream::Ok && file.flush();
}

// The installer's pictures are 24-bit BMPs (what NSIS's pages show reliably): the brand
// gradient of the icon with the emblem on it.
QImage brandGround(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(0x00, 0x66, 0xFF));
    gradient.setColorAt(1, QColor(0x00, 0xD4, 0xAA));
    painter.fillRect(image.rect(), gradient);
    return image;
}

bool writeWelcome(QSvgRenderer &svg, const QString &path)
{
    QImage image = brandGround(164, 314);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The emblem on the ground, a soft white disc behind it so that it reads as the icon.
    const QRectF emblem(32, 60, 100, 100);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawEllipse(emblem.adjusted(-10, -10, 10, 10));
    svg.render(&painter, emblem);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 178, 164, 36), Qt::AlignCenter, QStringLiteral("Vexlora"));
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

bool writeHeader(QSvgRenderer &svg, const QString &path)
{
    // The header sits at the right of a white band: a white ground, the icon at its right edge.
    QImage image(150, 57, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(150 - 8 - 41, 8, 41, 41));
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexlora-brand-art SVG OUT_DIR\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "vexlora-brand-art: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path()))
        return 1;
    const bool written = writeIcon(svg, out.filePath(QStringLiteral("vexlora.ico")))
        && writeHeader(svg, out.filePath(QStringLiteral("installer-header.bmp")))
        && writeWelcome(svg, out.filePath(QStringLiteral("installer-welcome.bmp")));
    if (!written) {
        std::fprintf(stderr, "vexlora-brand-art: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
