#include "utility/gf_apperror.h"

#include "platform/os/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/halt.h"
#include "platform/ui/system_error.h"

#include <QDateTime>

namespace {

// The six numbered fields of the error record, as the box shows them.
QStringList reportLines()
{
    const platform::ui::ErrorInfo &e = platform::ui::error();
    return {
        QStringLiteral("1.代号：") + QString::number(e.number),
        QStringLiteral("2.信息：") + e.text,
        QStringLiteral("3.对象：") + e.windowMenu,
        QStringLiteral("4.控件：") + e.object,
        QStringLiteral("5.脚本：") + e.script,
        QStringLiteral("6.行号：第 ") + QString::number(e.line) + QStringLiteral(" 行"),
    };
}

} // namespace

QStringList appErrorRecord(const QDateTime &when)
{
    const QString rule = QStringLiteral("//") + QString(78, QLatin1Char('='));
    QStringList record{QString(), rule, QStringLiteral("// ") + when.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")),
                       QStringLiteral("//") + QString(78, QLatin1Char('-'))};
    // The log indents each field by three blanks.
    for (const QString &line : reportLines())
        record << QStringLiteral("   ") + line;
    record << rule;
    return record;
}

int gf_apperror()
{
    const QString report = reportLines().join(QLatin1Char('\n'));
    // The result of writing the log is not examined: the user sees the details either way.
    platform::os::appendLines(QStringLiteral("AppError.txt"), appErrorRecord(QDateTime::currentDateTime()));
    const QString text = QStringLiteral("\n系统发生错误，请记录以下错误信息后联系管理员处理。\n\n") + report
                         + QStringLiteral("\n\n是否退出系统?");
    if (platform::ui::messageBox(QStringLiteral("提示信息"), text, platform::ui::Exclamation,
                                 platform::ui::YesNo, 1) == 1) {
        platform::ui::haltClose();
        return 0;  // only reached when a test records the halt instead of ending the process
    }
    return 1;
}
