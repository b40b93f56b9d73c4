// Renders a data view or a window to PNG so that a person can look at it, or writes what a stored
// receipt prints:
//   quillon-render VIEW OUT.png [--connect CONNECTSTRING] [--arg VALUE ...] [--insert-rows N]
//   quillon-render --window NAME OUT.png [--size WIDTHxHEIGHT] [--connect CONNECTSTRING]
//   quillon-render --print-job SERIAL OUT.prn --connect CONNECTSTRING
// With a connection the view is retrieved with the arguments given; without one it shows N empty
// inserted rows (1 by default). A window is shown as it opens, without a database. A print job is
// the receipt's job as the Print button sends it to the printer (set-up bytes, the form in ESC/P,
// this installation's offsets); OUT ending in .pdf or .png gets its preview instead, the paper as
// the printer prints it. The item rows keep no slot: each category's items are placed from its
// first slot in the order the browser lists them, so the bytes are the button's when the cashier
// filled each category from the top in that order. Runs on the offscreen platform; no display is
// needed.
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "platform/ui/fonts.h"
#include "platform/ui/command_line.h"
#include "platform/ui/halt.h"
#include "platform/ui/scripted_responder.h"
#include "core/settings.h"
#include "core/w_browser.h"
#include "core/w_login.h"
#include "core/w_logo.h"
#include "core/w_main.h"
#include "core/w_mainb.h"
#include "queries/w_cxdy.h"
#include "platform/print/paper.h"
#include "platform/print/print_job.h"
#include "receipt_admin/stored_print.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/receipt_print.h"
#include "receipts/w_sj.h"
#include "reference/settings_windows.h"
#include "reference/w_dw.h"
#include "reference/w_yh.h"
#include "utility/globals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

using namespace platform::dataview;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quillon-render VIEW OUT.png [--connect CONNECTSTRING] [--arg VALUE ...] [--insert-rows N]\n"
                         "       quillon-render --window NAME OUT.png [--size WIDTHxHEIGHT] [--connect CONNECTSTRING]\n"
                         "       quillon-render --print-job SERIAL OUT.prn|OUT.pdf|OUT.png --connect CONNECTSTRING\n");
    return 2;
}

int writePrintJob(const QString &serial, const QString &out, const QString &connect)
{
    platform::db::Transaction tr;
    if (!core::connectAsInstalled(tr, connect))
        return 1;
    platform::dataview::DataStore print(QStringLiteral("d_printsjmk"));
    const receipt_admin::StoredPrint stored = receipt_admin::loadStoredPrint(print, tr, serial);
    tr.disconnect();
    if (!stored.ok) {
        std::fprintf(stderr, "quillon-render: %s\n", qPrintable(stored.error));
        return 1;
    }
    for (const receipt_admin::ItemLine &line : stored.unplaced)
        std::fprintf(stderr, "quillon-render: no slot on the form for the item %s\n", qPrintable(line.sfxm2));
    platform::print::PrintSettings settings = receipts::receiptPrintSettings();
    if (out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        receipts::keepMarksInTheirBoxes(print);
        const platform::print::Paper paper = platform::print::layOutPaper(platform::print::placeTexts(print), settings.offsets);
        constexpr double dpi = 180;
        QImage image(int(std::ceil(paper.pageInches.width() * dpi)), int(std::ceil(paper.pageInches.height() * dpi)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        platform::print::paintPaper(p, paper, 0, dpi);
        p.end();
        if (!image.save(out)) {
            std::fprintf(stderr, "quillon-render: cannot write %s\n", qPrintable(out));
            return 1;
        }
        return 0;
    }
    settings.target = out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? platform::print::PrintTarget::pdf(out)
                                                                                : platform::print::PrintTarget::file(out);
    const receipts::PrintOutcome outcome = receipts::printReceipt(print, settings);
    if (!outcome.printed) {
        std::fprintf(stderr, "quillon-render: %s\n", qPrintable(outcome.error));
        return 1;
    }
    return 0;
}

int renderWindow(const QString &name, const QString &out, const QSize &size)
{
    // A window's start-up may ask or report something, or give up: nobody is there to answer, and
    // the picture is wanted anyway.
    platform::ui::ScriptedResponder nobody;
    platform::ui::HaltRecorder noHalt;
    // The colours the frame sets as the program starts.
    core::setSharedColours();
    QWidget *w = nullptr;
    if (name == QLatin1String("w_main"))
        w = new w_main;
    else if (name == QLatin1String("w_mainb"))
        w = new w_mainb;
    else if (name == QLatin1String("w_login"))
        w = new w_login;
    else if (name == QLatin1String("w_logo"))
        w = new w_logo;
    else if (name == QLatin1String("w_browser"))
        w = new w_browser;
    else if (name == QLatin1String("w_sj"))
        w = new w_sj;
    else if (name == QLatin1String("w_sjgl"))
        w = new w_sjgl;
    else if (name == QLatin1String("w_cxdy"))
        w = new w_cxdy;
    else if (name == QLatin1String("w_dw"))
        w = new w_dw;
    else if (name == QLatin1String("w_yh"))
        w = new w_yh;
    else if (name == QLatin1String("w_ks"))
        w = new w_ks;
    else if (name == QLatin1String("w_ys"))
        w = new w_ys;
    else if (name == QLatin1String("w_sfxm"))
        w = new w_sfxm;
    else if (name == QLatin1String("w_sfxmbxbl"))
        w = new w_sfxmbxbl;
    else if (name == QLatin1String("w_bxbl"))
        w = new w_bxbl;
    else if (name == QLatin1String("w_jsfs"))
        w = new w_jsfs;
    if (!w) {
        std::fprintf(stderr, "quillon-render: no window %s\n", qPrintable(name));
        return 1;
    }
    if (size.isValid())
        w->resize(size);
    w->show();
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
    const bool saved = w->grab().save(out);
    delete w;
    if (!saved) {
        std::fprintf(stderr, "quillon-render: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Help and version as every program gives them; the rest of the line is read below, as it
    // always was. The options are named to the parser so that their values ("--arg -v") are not
    // taken for a request.
    platform::ui::CommandLine commandLine(
        QStringLiteral("quillon-render"),
        QStringLiteral("Draws a data view or a window to a PNG picture, or writes the print job of a stored receipt.\n"
                       "  quillon-render VIEW OUT.png [--connect CONNECTION] [--arg VALUE ...] [--insert-rows N]\n"
                       "  quillon-render --window NAME OUT.png [--size WIDTHxHEIGHT] [--connect CONNECTION]\n"
                       "  quillon-render --print-job SERIAL OUT.prn|OUT.pdf|OUT.png --connect CONNECTION\n"
                       "A print job is the printer's bytes as the receipt window's Print button sends them, with\n"
                       "this installation's [Printer] offsets; OUT.pdf or OUT.png gets its preview instead.\n"
                       "The data source's password, if it needs one, is [Database] Password in\n"
                       "~/.config/quillon/quillon.ini (or the file named by QUILLON_SETTINGS), over the\n"
                       "workstation's /etc/xdg/quillon/quillon.ini. No display is needed."));
    commandLine.parser().addOptions({
        {QStringLiteral("connect"), QStringLiteral("The ODBC connection string, e.g. \"DSN=Quillon\"."), QStringLiteral("connection")},
        {QStringLiteral("arg"), QStringLiteral("A retrieval argument of the view (one per argument, in order)."), QStringLiteral("value")},
        {QStringLiteral("insert-rows"), QStringLiteral("Without a connection: how many empty rows the view shows (1)."), QStringLiteral("n")},
        {QStringLiteral("window"), QStringLiteral("Draws the named window as it opens (w_sj, w_login, ...)."), QStringLiteral("name")},
        {QStringLiteral("size"), QStringLiteral("The window's size in pixels."), QStringLiteral("widthxheight")},
        {QStringLiteral("print-job"), QStringLiteral("Writes the print job of the stored receipt with this serial."), QStringLiteral("serial")},
    });
    commandLine.addPositionalArgument(QStringLiteral("view"), QStringLiteral("The data view to draw (d_sfsj, ...)."), QStringLiteral("[view]"));
    commandLine.addPositionalArgument(QStringLiteral("out"), QStringLiteral("The file to write."));
    if (const auto answered = commandLine.answerInformationRequest(argc, argv))
        return *answered;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // It prints with the workstation's [Printer] and connects with its password: it starts on the
    // settings as every program does, or not at all.
    if (!core::checkSettingsAtStart().isEmpty())
        return 1;
    platform::ui::installFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == QLatin1String("--print-job")) {
        if (args.size() != 5 || args[3] != QLatin1String("--connect"))
            return usage();
        return writePrintJob(args[1], args[2], args[4]);
    }
    if (args.size() >= 3 && args[0] == QLatin1String("--window")) {
        QSize size;
        for (int i = 3; i < args.size(); i += 2) {
            if (i + 1 >= args.size())
                return usage();
            if (args[i] == QLatin1String("--size")) {
                const QStringList wh = args[i + 1].split(QLatin1Char('x'));
                size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
            } else if (args[i] == QLatin1String("--connect")) {
                // The windows read through the program's one transaction.
                if (!core::connectAsInstalled(sqlca, args[i + 1]))
                    return 1;
            } else {
                return usage();
            }
        }
        return renderWindow(args[1], args[2], size);
    }
    if (args.size() < 2)
        return usage();
    const QString view = args.takeFirst();
    const QString out = args.takeFirst();
    QString connect;
    QVariantList retrieveArgs;
    int insertRows = 1;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (args.isEmpty())
            return usage();
        if (opt == QLatin1String("--connect"))
            connect = args.takeFirst();
        else if (opt == QLatin1String("--arg"))
            retrieveArgs << args.takeFirst();
        else if (opt == QLatin1String("--insert-rows"))
            insertRows = args.takeFirst().toInt();
        else
            return usage();
    }

    DataStore store;
    if (store.setDataObject(view) != 1) {
        std::fprintf(stderr, "quillon-render: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    platform::db::Transaction tr;
    if (!connect.isEmpty()) {
        if (!core::connectAsInstalled(tr, connect))
            return 1;
        store.setTransaction(&tr);
        store.dbErrorHandler = [](const DbError &e) {
            std::fprintf(stderr, "quillon-render: %s\n", qPrintable(e.text));
            return 1;
        };
        if (store.retrieve(retrieveArgs) < 0)
            return 1;
    } else {
        for (int i = 0; i < insertRows; ++i)
            store.insertRow(0);
    }

    // The whole view at 96 dpi: every row, the summary and the footer.
    const ViewGeometry g(store.definition(), 96, 96);
    PaintOptions options;
    options.dpiX = options.dpiY = 96;
    const int width = std::max(g.contentWidth() + 8, 64);
    const qint64 height = g.headerHeight() + g.lineCount(store.rowCount()) * g.lineHeight() + g.summaryHeight() + g.footerHeight();
    if (height > 32000) {
        std::fprintf(stderr, "quillon-render: %lld pixels high is too tall for one picture\n", static_cast<long long>(height));
        return 1;
    }
    QImage image(width, std::max<int>(int(height), 16), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintView(p, store, options);
    p.end();
    if (!image.save(out)) {
        std::fprintf(stderr, "quillon-render: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
