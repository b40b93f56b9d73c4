// The cost of printing one receipt, as the Print button renders it for the dot-matrix printer.
//   print_ms   a full print form (every column, twelve item slots, totals and numerals) laid out
//              and encoded as ESC/P with GBK text (median of many runs)
#include "bench/bench_support.h"
#include "platform/dataview/store.h"
#include "platform/print/escp.h"
#include "platform/ui/fonts.h"
#include "receipts/receipt_print.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using platform::dataview::DataStore;

// Fills a one-row print store, renders it once as a check, then times 500 renders and reports
// their median in milliseconds; it exits with 1 if the view has no definition or a render comes
// out short or empty.
int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    // Printing measures words in the view's fonts, as the program does.
    QGuiApplication app(argc, argv);
    platform::ui::installFontSubstitutions();
    DataStore print(QStringLiteral("d_printsjmk"));
    if (!print.hasDefinition()) {
        std::fprintf(stderr, "d_printsjmk: %s\n", qPrintable(print.lastError()));
        return 1;
    }
    const long row = print.insertRow(0);
    const QDateTime day(QDate(2026, 3, 5), QTime(0, 0));
    const struct {
        const char *column;
        QVariant value;
    } values[] = {
        {"xlh", QStringLiteral("A26030500001")}, {"shbzh", QStringLiteral("S12345678")}, {"blh", QStringLiteral("B7788")},
        {"rq", day}, {"zyks", QStringLiteral("内科")}, {"zyh", QStringLiteral("Z0001")}, {"yylx", QStringLiteral("一级医院")},
        {"xm", QStringLiteral("张三")}, {"zyrq", day.addDays(-3)}, {"cyrq", day}, {"lx", QStringLiteral("住院")},
        {"xb", QStringLiteral("女")}, {"ybje", 1234.5}, {"grje", 567.25}, {"jsfs", QStringLiteral("现金")},
        {"yjje", 600.0}, {"bsje", 0.0}, {"shy", QStringLiteral("李四")}, {"sfy", QStringLiteral("收费员甲")},
        {"sfdw", QStringLiteral("示范卫生院")},
    };
    for (const auto &v : values)
        print.setItem(row, QString::fromLatin1(v.column), v.value);
    QStringList texts;
    // Each of the twelve slots gets a name and an amount; slot 1 gives 37, padded to "037", so
    // "1,037.25", and slot 12 gives 444, so "1,444.25".
    for (int slot = 1; slot <= 12; ++slot)
        texts << QStringLiteral("t_sfxm2%1.Text='收费项目%1' t_xmje%1.Text='%2'").arg(slot).arg(QStringLiteral("1,%1.25").arg(slot * 37, 3, 10, QLatin1Char('0')));
    // Eight characters, one for each t_je box, taken as numerals[i - 1].
    const QString numerals = QStringLiteral("零零壹捌零壹柒伍");
    for (int i = 1; i <= 8; ++i)
        texts << QStringLiteral("t_je%1.Text='%2'").arg(i).arg(numerals[i - 1]);
    texts << QStringLiteral("t_tkje.Text='32.75' t_qkje.Text='0.00' t_hzje.Text='1,801.75'");
    // Every text assignment is joined into one string and set in a single modify call.
    print.modify(texts.join(QLatin1Char(' ')));
    receipts::keepMarksInTheirBoxes(print);

    // This first render stays outside the timings, so one-time costs do not count, and it catches
    // a form that renders to under 200 bytes.
    if (platform::print::renderEscp(print).size() < 200) {
        std::fprintf(stderr, "the receipt rendered to almost nothing\n");
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = platform::print::renderEscp(print);
        ms.push_back(t.nsecsElapsed() / 1e6);
        // An empty render ends the bench rather than count a time for no output.
        if (bytes.isEmpty())
            return 1;
    }
    // With 500 samples, nth_element puts the median at index 250 and orders only that element,
    // which is all the figure needs.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    bench::figure("print_ms", ms[ms.size() / 2]);
    return 0;
}
