#include "core/quillon.h"

#include "core/settings.h"
#include "core/w_main.h"
#include "platform/ui/popups.h"
#include "platform/ui/system_error.h"
#include "utility/gf_apperror.h"
#include "utility/globals.h"

#include <QDir>

w_main *quillonOpen()
{
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    sqlca.DBParm = QStringLiteral("ConnectString='DSN=Quillon'");
    as_currentpath = QDir::currentPath();
    mrwz_web = core::webSiteRoot();
    mrwz_title = as_currentpath + QStringLiteral("/html/title.html");
    mrwz_bottom = as_currentpath + QStringLiteral("/html/bottom.html");
    mrwz_help = as_currentpath + QStringLiteral("/html/help.html");
    // Without a configured root the two web pages have no address, and their items open nothing.
    mrwz_update = mrwz_web.trimmed().isEmpty() ? QString() : mrwz_web + QStringLiteral("/cpfw/rjcp/2.html");
    mrwz_rjdz = mrwz_web.trimmed().isEmpty() ? QString() : mrwz_web + QStringLiteral("/cpfw/jsfw/17.html");
    platform::ui::setSystemErrorHandler([] { gf_apperror(); });
    auto *frame = new w_main;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    platform::ui::showWindow(frame);
    return frame;
}
