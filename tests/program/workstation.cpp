#include "tests/program/workstation.h"

namespace desktop {

Workstation::Workstation(Setting setting)
    : setting(std::move(setting)), desktop(this->setting.screen), person(desktop)
{
    if (this->setting.accessibility && desktop.failure().isEmpty())
        session = std::make_unique<accessibility::SessionBus>(desktop.display());
}

QString Workstation::failure() const
{
    for (const QString &failure : {desktop.failure(), person.failure(), folder.failure(),
                                   session ? session->failure() : QString()})
        if (!failure.isEmpty())
            return failure;
    return {};
}

QString Workstation::start()
{
    if (const QString failed = failure(); !failed.isEmpty())
        return failed;
    if (setting.prepare) {
        if (const QString failed = setting.prepare(folder); !failed.isEmpty())
            return failed;
    }
    QHash<QString, QString> environment = setting.environment;
    if (session)
        environment.insert(session->environment());
    program = std::make_unique<RunningProgram>(QStringLiteral("quillon"), setting.arguments, folder, desktop, environment);
    if (!program->isRunning())
        return QStringLiteral("quillon did not start: ") + program->process().errorString();
    return {};
}

QString Workstation::waitForFrame()
{
    if (!program)
        return QStringLiteral("the program was not started");
    QString failure;
    frame = person.waitForFrame(*program, &failure);
    return failure;
}

QString Workstation::logIn()
{
    if (!program)
        return QStringLiteral("the program was not started");
    QString failure;
    frame = person.logInAtTheFrame(*program, &failure);
    return failure;
}

accessibility::Reader Workstation::reader() const
{
    return accessibility::Reader(session ? session->accessibilityBus() : QDBusConnection(QString()));
}

accessibility::Node Workstation::frameOnTheBus(QString *failure) const
{
    if (!session || !program) {
        *failure = QStringLiteral("no accessibility bus or no program");
        return {};
    }
    const accessibility::Reader r = reader();
    accessibility::Node found;
    waitUntil([&] {
        const accessibility::Node app = r.application(QStringLiteral("quillon"));
        for (const accessibility::Node &window : app.isNull() ? QList<accessibility::Node>() : r.children(app))
            if (r.name(window).startsWith(QStringLiteral("Pellamy2013")))
                found = window;
        return !found.isNull() || !program->isRunning();
    }, 60000);
    if (found.isNull())
        *failure = QStringLiteral("no frame on the accessibility bus: ") + program->standardError();
    return found;
}

} // namespace desktop
