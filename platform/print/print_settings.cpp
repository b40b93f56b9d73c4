#include "platform/print/print_settings.h"

#include "platform/os/installation_settings.h"

namespace platform::print {

PrintSettings printSettingsFrom(const os::InstallationSettings &settings)
{
    auto value = [&](const char *key) { return settings.value(QStringLiteral("Printer"), QString::fromLatin1(key)).trimmed(); };
    PrintSettings out;
    if (!value("File").isEmpty())
        out.target = PrintTarget::file(value("File"));
    else if (!value("Pdf").isEmpty())
        out.target = PrintTarget::pdf(value("Pdf"));
    else
        out.target = PrintTarget::queue(value("Queue"), value("Server"));
    out.offsets.acrossMm = value("OffsetAcross").toDouble();
    out.offsets.downMm = value("OffsetDown").toDouble();
    return out;
}

} // namespace platform::print
