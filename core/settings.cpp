#include "core/settings.h"

#include "platform/os/installation_settings.h"

namespace core {

namespace {
const platform::os::InstallationSettings &settings()
{
    static const platform::os::InstallationSettings s;
    return s;
}
} // namespace

QString dataSourcePassword() { return settings().value(QStringLiteral("Database"), QStringLiteral("Password")); }

QString webSiteRoot() { return settings().value(QStringLiteral("Web"), QStringLiteral("Root")); }

QStringList calculatorCandidates()
{
    const QString configured = settings().value(QStringLiteral("Programs"), QStringLiteral("Calculator"));
    if (!configured.trimmed().isEmpty())
        return configured.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

} // namespace core
