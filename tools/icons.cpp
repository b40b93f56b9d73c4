// Draws the desktop icons from the program's icon, for the icon theme's folders:
//   quillon-icons ICON.ico OUTDIR SIZE...  ->  OUTDIR/<SIZE>x<SIZE>/apps/quillon.png
// Each size is made from the icon's nearest picture not smaller than it (else its largest). A
// whole multiple of that picture keeps its pixels sharp; any other size is scaled smoothly.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: quillon-icons ICON.ico OUTDIR SIZE...\n");
        return 2;
    }
    QImageReader reader(args[1]);
    QList<QImage> pictures;
    do {
        const QImage picture = reader.read();
        if (!picture.isNull())
            pictures.append(picture.convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "quillon-icons: cannot read %s: %s\n", qPrintable(args[1]), qPrintable(reader.errorString()));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "quillon-icons: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QImage *source = nullptr;
        for (const QImage &picture : pictures) {
            const int side = picture.width();
            if (!source || (side >= size && (source->width() < size || side < source->width())) ||
                (source->width() < size && side > source->width()))
                source = &picture;
        }
        const Qt::TransformationMode mode =
            size % source->width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QImage icon = source->scaled(size, size, Qt::IgnoreAspectRatio, mode);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (!QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/quillon.png"), "PNG")) {
            std::fprintf(stderr, "quillon-icons: cannot write %s/quillon.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
