#include "receipts/receipt_print.h"

#include "platform/os/installation_settings.h"

namespace receipts {

using platform::dataview::DataStore;
using platform::print::PrintJob;
using platform::print::PrintSettings;

QString receiptJobName() { return QStringLiteral("Pellamy2013"); }

QByteArray receiptSetUpBytes() { return QByteArray("\x1b\x43\x18", 3); }

void keepMarksInTheirBoxes(DataStore &print)
{
    print.modify(QStringLiteral("t_1.Visible=\"0~tif(lx = '门诊' or lx = '急诊' or lx = '住院', 1, 0)\" "
                                "t_4.Visible=\"0~tif(xb = '男' or xb = '女', 1, 0)\""));
}

PrintSettings receiptPrintSettings()
{
    return platform::print::printSettingsFromFile(platform::os::installationSettingsPath());
}

PrintOutcome printReceipt(DataStore &print, PrintJob &job)
{
    keepMarksInTheirBoxes(print);
    PrintOutcome out;
    const bool done = job.open(receiptJobName()) == 1 && job.sendRaw(receiptSetUpBytes()) == 1
                      && job.printView(print) == 1 && job.close() == 1;
    out.printed = done;
    out.error = done ? QString() : job.lastError();
    out.jobId = job.jobId();
    return out;
}

PrintOutcome printReceipt(DataStore &print, const PrintSettings &settings)
{
    PrintJob job(settings);
    return printReceipt(print, job);
}

} // namespace receipts
