#include "core/quillon.h"

#include "core/settings.h"
#include "core/w_main.h"
#include "platform/os/files.h"
#include "platform/os/program_files.h"
#include "platform/ui/popups.h"
#include "platform/ui/system_error.h"
#include "utility/gf_apperror.h"
#include "utility/globals.h"

#include <QDir>

#include <cstdio>

namespace {

// A local page: the data folder's html/ first, as the program has always looked; then the pages
// the program was delivered with, so that an installed program started from any folder shows
// them. When neither has it, the data folder's path stays (the pane stays blank, the manual
// cannot open).
QString localPage(const QString &name)
{
    const QString own = as_currentpath + QStringLiteral("/html/") + name;
    if (platform::os::fileExists(own))
        return own;
    const QString delivered = platform::os::findProgramFile(QStringLiteral("html/") + name);
    return delivered.isEmpty() ? own : delivered;
}

} // namespace

w_main *quillonOpen()
{
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    sqlca.DBParm = QStringLiteral("ConnectString='DSN=Quillon'");
    as_currentpath = QDir::currentPath();
    const QString printerNote = core::unreadPrinterSectionNote(as_currentpath);
    if (!printerNote.isEmpty())
        std::fprintf(stderr, "quillon: %s\n", qPrintable(printerNote));
    mrwz_web = core::webSiteRoot();
    mrwz_title = localPage(QStringLiteral("title.html"));
    mrwz_bottom = localPage(QStringLiteral("bottom.html"));
    mrwz_help = localPage(QStringLiteral("help.html"));
    // Without a configured root the two web pages have no address, and their items open nothing.
    mrwz_update = mrwz_web.trimmed().isEmpty() ? QString() : mrwz_web + QStringLiteral("/cpfw/rjcp/2.html");
    mrwz_rjdz = mrwz_web.trimmed().isEmpty() ? QString() : mrwz_web + QStringLiteral("/cpfw/jsfw/17.html");
    platform::ui::setSystemErrorHandler([] { gf_apperror(); });
    auto *frame = new w_main;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    platform::ui::showWindow(frame);
    return frame;
}
