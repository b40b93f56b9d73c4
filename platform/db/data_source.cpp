#include "platform/db/data_source.h"

#include <QFileInfo>

#include <odbcinst.h>

#include <cstring>

namespace platform::db::datasource {

QHash<QString, QString> attributesOf(const QString &conn)
{
    QHash<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = conn.size();
    while (i < n) {
        const qsizetype eq = conn.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = conn.mid(i, eq - i).trimmed().toLower();
        QString value;
        qsizetype j = eq + 1;
        while (j < n && conn.at(j) == QLatin1Char(' '))
            ++j;
        if (j < n && conn.at(j) == QLatin1Char('{')) {
            for (++j; j < n; ++j) {
                if (conn.at(j) == QLatin1Char('}')) {
                    if (j + 1 < n && conn.at(j + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += conn.at(j);
            }
            const qsizetype semi = conn.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = conn.indexOf(QLatin1Char(';'), j);
            value = conn.mid(j, (semi < 0 ? n : semi) - j).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        if (!key.isEmpty() && !out.contains(key))
            out.insert(key, value);
    }
    return out;
}

QString profile(const QString &section, const char *key, const char *file)
{
    char buf[4096] = {};
    const int got = SQLGetPrivateProfileString(section.toUtf8().constData(), key, "", buf, int(sizeof buf), file);
    return got > 0 ? QString::fromUtf8(buf, int(std::strlen(buf))).trimmed() : QString();
}

QString driverLibrary(const QString &driver)
{
    if (driver.isEmpty() || driver.contains(QLatin1Char('/')))
        return driver;
    return profile(driver, "Driver", "odbcinst.ini");
}

Engine engineOf(const QString &driver)
{
    if (driver.isEmpty())
        return Engine::Other;
    const QString library = driverLibrary(driver);
    if (library.isEmpty()) {
        auto is = [&](const char *name) { return driver.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("SQLite3"))
            return Engine::Sqlite;
        if (is("PostgreSQL Unicode") || is("PostgreSQL ANSI"))
            return Engine::PostgreSQL;
        return Engine::Other;
    }
    const QString file = QFileInfo(library).fileName();
    if (file.startsWith(QLatin1String("libsqlite3odbc")))
        return Engine::Sqlite;
    if (file.startsWith(QLatin1String("psqlodbc")))
        return Engine::PostgreSQL;
    return Engine::Other;
}

Resolution resolve(const QString &connectString)
{
    const QHash<QString, QString> attrs = attributesOf(connectString);
    const QString dsn = attrs.value(QStringLiteral("dsn"));
    QString driver = attrs.value(QStringLiteral("driver"));
    Resolution out;
    if (driver.isEmpty()) {
        if (dsn.isEmpty())
            return out;
        driver = profile(dsn, "Driver", "odbc.ini");
        if (driver.isEmpty()) {
            out.problem = QStringLiteral("找不到数据源“%1”：系统的和用户的 odbc.ini 中都没有它的定义（节 [%1] 及其中的 Driver）。"
                                         "请管理员按说明定义这个数据源。")
                              .arg(dsn);
            return out;
        }
    }
    out.engine = engineOf(driver);
    if (out.engine == Engine::Other && driverLibrary(driver).isEmpty()) {
        const QString source = dsn.isEmpty() ? QString() : QStringLiteral("数据源“%1”的").arg(dsn);
        out.problem = QStringLiteral("找不到%1驱动程序“%2”：odbcinst.ini 中没有登记它。请管理员安装并登记这个驱动程序，"
                                     "或在数据源中改用已登记的驱动程序。")
                          .arg(source, driver);
    }
    return out;
}

} // namespace platform::db::datasource
