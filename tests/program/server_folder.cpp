#include "tests/program/server_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace desktop {

QString pointAtServer(const DataFolder &folder, const QString &connectString, int port)
{
    const auto attribute = [&](const char *name) {
        return QRegularExpression(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QString::fromLatin1(name)),
                                  QRegularExpression::CaseInsensitiveOption)
            .match(connectString)
            .captured(1);
    };
    QFile ini(QDir(folder.path()).filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ini.errorString();
    const QString text = QStringLiteral("[Quillon]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\n")
                             .arg(attribute("Server"), QString::number(port), attribute("Database"), attribute("UID"));
    return ini.write(text.toUtf8()) < 0 ? ini.errorString() : QString();
}

} // namespace desktop
