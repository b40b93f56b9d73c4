// How far the printed receipt keeps to the paper form's boxes.
//   print_overflow_mm   the largest distance any text of a receipt of the widest values runs past
//                       its box, read back from the job's bytes and laid over the print view's
//                       positions (goal 0)
#include "bench/bench_support.h"
#include "platform/dataview/store.h"
#include "platform/print/print_job.h"
#include "platform/ui/fonts.h"
#include "receipts/receipt_print.h"
#include "tests/platform/print/escp_reader.h"
#include "tests/receipts/widest_receipt.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QGuiApplication app(argc, argv);
    // The faces the program shows: the date's words stand where its font puts them.
    platform::ui::installFontSubstitutions();

    platform::dataview::DataStore print(QStringLiteral("d_printsjmk"));
    if (!print.hasDefinition()) {
        std::fprintf(stderr, "d_printsjmk: %s\n", qPrintable(print.lastError()));
        return 1;
    }
    widest_receipt::fill(print);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.prn"));
    platform::print::PrintJob job(std::make_unique<platform::print::FileDestination>(path));
    const receipts::PrintOutcome outcome = receipts::printReceipt(print, job);
    QFile f(path);
    if (!outcome.printed || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the receipt did not print: %s\n", qPrintable(outcome.error));
        return 1;
    }
    const escp_reading::Reading read = escp_reading::read(f.readAll());
    const widest_receipt::Overlay overlay = widest_receipt::overlay(read, print);
    // A figure over texts that are not all there would say nothing.
    if (!read.unknown.isEmpty() || !overlay.missing.isEmpty() || !overlay.extra.isEmpty()) {
        std::fprintf(stderr, "the printed receipt does not read back: %s %s %s\n", qPrintable(read.unknown),
                     qPrintable(overlay.missing.join(QLatin1Char(','))), qPrintable(overlay.extra.join(QLatin1Char(','))));
        return 1;
    }
    bench::figure("print_overflow_mm", overlay.worstMm());
    return 0;
}
