// Painting one screen of a grid does not depend on how many rows the grid holds.
//   paint_1000_seconds      one screen of a 1,000-row grid, offscreen into an image
//   paint_1000000_seconds   the same screen of a 1,000,000-row grid
//   paint_ratio             the two, million / thousand (goal: below 1.2)
// Both screens are scrolled to the middle of their grid and painted many times; the best of
// several runs counts, so that a busy moment of the machine does not decide the figure.
#include "bench/bench_support.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

void fill(DataStore &store, int rows)
{
    QString text;
    text.reserve(rows * 64);
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("X%1\t普通收费\t内科\tZ%1\t2024-03-05\t张三\t门诊\t\t\t%2\t%3\t现金\t0\t0\t\t\t\t\t\t\t男\r\n")
                    .arg(i)
                    .arg(i % 1000 * 1.5)
                    .arg(i % 777 * 2.25);
    store.importText(text);
}

// Seconds per screen: the best of several runs of many paints.
double paintSeconds(const DataStore &store)
{
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    PaintOptions options;
    options.dpiX = options.dpiY = 96;
    options.width = image.width();
    options.height = image.height();
    options.scrollY = double(store.rowCount()) / 2 * 21;  // the middle of the grid
    const int paints = 40;
    double best = 1e100;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < paints; ++i) {
            image.fill(Qt::white);
            QPainter p(&image);
            paintView(p, store, options);
        }
        best = std::min(best, t.nsecsElapsed() / 1e9 / paints);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DataStore small(QStringLiteral("d_reportsfsj2"));
    DataStore large(QStringLiteral("d_reportsfsj2"));
    fill(small, 1000);
    fill(large, 1000000);
    // One paint each first, so that fonts and expressions are ready before the clock runs.
    paintSeconds(small);
    const double thousand = paintSeconds(small);
    const double million = paintSeconds(large);
    figure("paint_1000_seconds", thousand);
    figure("paint_1000000_seconds", million);
    figure("paint_ratio", million / thousand);
    return 0;
}
