#include "tests/program/accessibility.h"

#include "tests/program/desktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QCoreApplication>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace accessibility {

namespace {

const QString kAtspi = QStringLiteral("org.a11y.atspi.");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

Node nodeOf(const QVariant &v)
{
    Node n;
    if (!v.canConvert<QDBusArgument>())
        return n;
    const QDBusArgument arg = v.value<QDBusArgument>();
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> n.service >> path;
    arg.endStructure();
    n.path = path.path();
    // The empty reference AT-SPI answers for "none".
    if (n.path == QLatin1String("/org/a11y/atspi/null"))
        return {};
    return n;
}

// An array of object references (a(so)), read from where the argument stands.
QList<Node> readNodes(const QDBusArgument &arg)
{
    QList<Node> nodes;
    arg.beginArray();
    while (!arg.atEnd()) {
        Node n;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> n.service >> path;
        arg.endStructure();
        n.path = path.path();
        nodes.append(n);
    }
    arg.endArray();
    return nodes;
}

QList<Node> nodesOf(const QVariant &v)
{
    return v.canConvert<QDBusArgument>() ? readNodes(v.value<QDBusArgument>()) : QList<Node>();
}

} // namespace

SessionBus::SessionBus(const QString &display)
{
    for (const QString &tool : {QStringLiteral("dbus-daemon"), QStringLiteral("/usr/libexec/at-spi-bus-launcher")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty() && !QFile::exists(tool)) {
            m_failure = QStringLiteral("%1 is not installed (Debian packages dbus-daemon, at-spi2-core; scripts/test installs them)")
                            .arg(tool);
            return;
        }
    }
    if (!m_runtime.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the session");
        return;
    }
    // The accessibility bus puts its socket under the runtime folder: this session's own, so that
    // runs at the same time never meet on one bus.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(env);
    m_daemon->setStandardErrorFile(m_runtime.filePath(QStringLiteral("dbus.log")));
    m_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const bool started = m_daemon->waitForStarted(10000) && desktop::waitUntil([&] {
        m_daemon->waitForReadyRead(100);
        m_address += QString::fromLatin1(m_daemon->readAllStandardOutput());
        return m_address.contains(QLatin1Char('\n')) || m_daemon->state() == QProcess::NotRunning;
    }, 30000);
    m_address = m_address.trimmed();
    if (!started || m_address.isEmpty()) {
        m_failure = QStringLiteral("the session bus did not start");
        return;
    }
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    m_sessionName = QStringLiteral("session-") + id;
    m_readerName = QStringLiteral("reader-") + id;
    QDBusConnection session = QDBusConnection::connectToBus(m_address, m_sessionName);
    if (!session.isConnected()) {
        m_failure = QStringLiteral("cannot reach the session bus at %1: %2").arg(m_address, session.lastError().message());
        return;
    }
    // Asking for the accessibility bus starts it, as a screen reader's first question does; the
    // programs started afterwards find it running.
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                       QStringLiteral("GetAddress")),
        QDBus::Block, 30000);
    const QString address = reply.arguments().value(0).toString();
    if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
        m_failure = QStringLiteral("the session did not start its accessibility bus: %1").arg(reply.errorMessage());
        return;
    }
    QDBusConnection reader = QDBusConnection::connectToBus(address, m_readerName);
    if (!reader.isConnected())
        m_failure = QStringLiteral("cannot reach the accessibility bus at %1: %2").arg(address, reader.lastError().message());
}

SessionBus::~SessionBus()
{
    if (!m_readerName.isEmpty())
        QDBusConnection::disconnectFromBus(m_readerName);
    if (!m_sessionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionName);
    // The accessibility bus and its registry end when their session bus goes.
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(10000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(5000);
        }
    }
}

QHash<QString, QString> SessionBus::environment() const
{
    return {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address},
            {QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path()},
            // As when a screen reader runs: the toolkit then offers its tree on the bus.
            {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")}};
}

QList<QVariant> Reader::call(const Node &node, const QString &interface, const QString &method, const QVariantList &args) const
{
    QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    m.setArguments(args);
    const QDBusMessage reply = m_bus.call(m, QDBus::Block, 20000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
}

QVariant Reader::property(const Node &node, const QString &interface, const QString &name) const
{
    const QList<QVariant> reply =
        call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {kAtspi + interface, name});
    return reply.isEmpty() ? QVariant() : reply.first().value<QDBusVariant>().variant();
}

QList<Node> Reader::applications() const
{
    return children({kRegistry, kRoot});
}

Node Reader::application(const QString &name) const
{
    for (const Node &app : applications())
        if (this->name(app) == name)
            return app;
    return {};
}

QString Reader::name(const Node &node) const
{
    return property(node, QStringLiteral("Accessible"), QStringLiteral("Name")).toString();
}

QString Reader::role(const Node &node) const
{
    return call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetRoleName")).value(0).toString();
}

QList<Node> Reader::children(const Node &node) const
{
    return nodesOf(call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetChildren")).value(0));
}

Node Reader::parent(const Node &node) const
{
    return nodeOf(property(node, QStringLiteral("Accessible"), QStringLiteral("Parent")));
}

QStringList Reader::interfaces(const Node &node) const
{
    QStringList out;
    for (const QString &i : call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetInterfaces")).value(0).toStringList())
        out.append(i.startsWith(kAtspi) ? i.mid(kAtspi.size()) : i);
    return out;
}

bool Reader::hasState(const Node &node, State state) const
{
    const QVariant v = call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetState")).value(0);
    const QList<uint> words = v.canConvert<QDBusArgument>() ? qdbus_cast<QList<uint>>(v) : v.value<QList<uint>>();
    const int bit = int(state);
    return words.size() > bit / 32 && (words.at(bit / 32) >> (bit % 32)) & 1u;
}

QList<Node> Reader::labelledBy(const Node &node) const
{
    // GetRelationSet: a(ua(so)), each relation's kind (AtspiRelationType) and its objects.
    constexpr uint kLabelledBy = 2;
    QList<Node> labels;
    const QVariant v = call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetRelationSet")).value(0);
    if (!v.canConvert<QDBusArgument>())
        return labels;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        uint kind = 0;
        arg.beginStructure();
        arg >> kind;
        const QList<Node> related = readNodes(arg);
        arg.endStructure();
        if (kind == kLabelledBy)
            labels += related;
    }
    arg.endArray();
    return labels;
}

std::optional<QString> Reader::text(const Node &node) const
{
    if (!interfaces(node).contains(QStringLiteral("Text")))
        return std::nullopt;
    return call(node, kAtspi + QStringLiteral("Text"), QStringLiteral("GetText"), {0, -1}).value(0).toString();
}

std::optional<double> Reader::value(const Node &node) const
{
    if (!interfaces(node).contains(QStringLiteral("Value")))
        return std::nullopt;
    const QVariant v = property(node, QStringLiteral("Value"), QStringLiteral("CurrentValue"));
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

QString Reader::description(const Node &node) const
{
    return property(node, QStringLiteral("Accessible"), QStringLiteral("Description")).toString();
}

QRect Reader::extents(const Node &node) const
{
    if (!interfaces(node).contains(QStringLiteral("Component")))
        return {};
    // Screen coordinates (ATSPI_COORD_TYPE_SCREEN); the answer is a structure of x, y, width, height.
    const QVariant v = call(node, kAtspi + QStringLiteral("Component"), QStringLiteral("GetExtents"), {uint(0)}).value(0);
    if (!v.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument arg = v.value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    arg.beginStructure();
    arg >> x >> y >> width >> height;
    arg.endStructure();
    return QRect(x, y, width, height);
}

int Reader::rowCount(const Node &table) const
{
    return property(table, QStringLiteral("Table"), QStringLiteral("NRows")).toInt();
}

int Reader::columnCount(const Node &table) const
{
    return property(table, QStringLiteral("Table"), QStringLiteral("NColumns")).toInt();
}

int Reader::indexInParent(const Node &node) const
{
    const QList<QVariant> reply = call(node, kAtspi + QStringLiteral("Accessible"), QStringLiteral("GetIndexInParent"));
    return reply.isEmpty() ? -1 : reply.first().toInt();
}

int Reader::rowAtIndex(const Node &table, int index) const
{
    const QList<QVariant> reply = call(table, kAtspi + QStringLiteral("Table"), QStringLiteral("GetRowAtIndex"), {index});
    return reply.isEmpty() ? -1 : reply.first().toInt();
}

int Reader::columnAtIndex(const Node &table, int index) const
{
    const QList<QVariant> reply = call(table, kAtspi + QStringLiteral("Table"), QStringLiteral("GetColumnAtIndex"), {index});
    return reply.isEmpty() ? -1 : reply.first().toInt();
}

Node Reader::columnHeader(const Node &table, int column) const
{
    return nodeOf(call(table, kAtspi + QStringLiteral("Table"), QStringLiteral("GetColumnHeader"), {column}).value(0));
}

QList<std::pair<QString, QString>> Reader::actions(const Node &node) const
{
    QList<std::pair<QString, QString>> out;
    const QVariant v = call(node, kAtspi + QStringLiteral("Action"), QStringLiteral("GetActions")).value(0);
    if (!v.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name, description, keys;
        arg.beginStructure();
        arg >> name >> description >> keys;
        arg.endStructure();
        out.append({name, keys});
    }
    arg.endArray();
    return out;
}

bool Reader::doAction(const Node &node, const QString &action) const
{
    const QList<std::pair<QString, QString>> all = actions(node);
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto &a) { return a.first == action; });
    if (found == all.end())
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, kAtspi + QStringLiteral("Action"), QStringLiteral("DoAction"));
    m << int(found - all.begin());
    return m_bus.send(m);
}

QString Reader::keyBinding(const Node &node, const QString &action) const
{
    for (const auto &[name, keys] : actions(node))
        if (name == action)
            return keys;
    return QString();
}

bool Reader::setText(const Node &node, const QString &text) const
{
    return call(node, kAtspi + QStringLiteral("EditableText"), QStringLiteral("SetTextContents"), {text}).value(0).toBool();
}

QList<Node> Reader::find(const Node &root, const std::function<bool(const Node &)> &match,
                         const std::function<bool(const Node &)> &descend) const
{
    QList<Node> found;
    // Depth first, with a bound: a tree that loops back on itself must not hang the test.
    std::function<void(const Node &, int)> walk = [&](const Node &n, int depth) {
        if (match(n))
            found.append(n);
        if (depth >= 40 || (descend && !descend(n)))
            return;
        for (const Node &c : children(n))
            walk(c, depth + 1);
    };
    walk(root, 0);
    return found;
}

Node Reader::findNamed(const Node &root, const QString &role, const QString &name) const
{
    const QList<Node> found = find(root, [&](const Node &n) { return this->name(n) == name && this->role(n) == role; });
    return found.value(0);
}

namespace {

// The events a screen reader asks for, as it names them.
const QStringList kListenedEvents{
    QStringLiteral("focus:"),
    QStringLiteral("window:activate"),
    QStringLiteral("window:deactivate"),
    QStringLiteral("object:state-changed:focused"),
    QStringLiteral("object:state-changed:selected"),
    QStringLiteral("object:state-changed:showing"),
    QStringLiteral("object:state-changed:checked"),
    QStringLiteral("object:state-changed:expanded"),
    QStringLiteral("object:state-changed:active"),
    QStringLiteral("object:text-changed:insert"),
    QStringLiteral("object:text-changed:delete"),
    QStringLiteral("object:text-caret-moved"),
    QStringLiteral("object:text-selection-changed"),
    QStringLiteral("object:property-change:accessible-name"),
    QStringLiteral("object:property-change:accessible-description"),
    QStringLiteral("object:property-change:accessible-value"),
    QStringLiteral("object:value-changed"),
    QStringLiteral("object:selection-changed"),
    QStringLiteral("object:active-descendant-changed"),
};

// The signals those events come as: interface, then members.
const QList<std::pair<QString, QStringList>> kEventSignals{
    {QStringLiteral("org.a11y.atspi.Event.Object"),
     {QStringLiteral("StateChanged"), QStringLiteral("TextChanged"), QStringLiteral("TextCaretMoved"),
      QStringLiteral("TextSelectionChanged"), QStringLiteral("PropertyChange"), QStringLiteral("ValueChanged"),
      QStringLiteral("SelectionChanged"), QStringLiteral("ActiveDescendantChanged"), QStringLiteral("Announcement")}},
    {QStringLiteral("org.a11y.atspi.Event.Focus"), {QStringLiteral("Focus")}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), {QStringLiteral("Activate"), QStringLiteral("Deactivate")}},
};

// "StateChanged" -> "state-changed"
QString dashed(const QString &member)
{
    QString out;
    for (const QChar c : member) {
        if (c.isUpper() && !out.isEmpty())
            out += QLatin1Char('-');
        out += c.toLower();
    }
    return out;
}

} // namespace

EventLog::EventLog(QDBusConnection bus) : m_bus(std::move(bus))
{
    for (const auto &[interface, members] : kEventSignals) {
        for (const QString &member : members) {
            if (!m_bus.connect(QString(), QString(), interface, member, this, SLOT(received(QDBusMessage))))
                m_failure = QStringLiteral("cannot listen to %1.%2").arg(interface, member);
        }
    }
    for (const QString &event : kListenedEvents) {
        QDBusMessage m = QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                                                        QStringLiteral("RegisterEvent"));
        m << event << QStringList() << QString();
        const QDBusMessage reply = m_bus.call(m, QDBus::Block, 20000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            m_failure = QStringLiteral("the registry refused %1: %2").arg(event, reply.errorMessage());
            return;
        }
        m_registered << event;
    }
}

EventLog::~EventLog()
{
    for (const QString &event : std::as_const(m_registered)) {
        QDBusMessage m = QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                                                        QStringLiteral("DeregisterEvent"));
        m << event;
        m_bus.call(m, QDBus::Block, 5000);
    }
}

void EventLog::received(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    Event e;
    QString kind = message.interface().section(QLatin1Char('.'), -1).toLower() + QLatin1Char(':') + dashed(message.member());
    const QString detail = args.value(0).toString();
    if (!detail.isEmpty())
        kind += QLatin1Char(':') + detail;
    // Events with no detail end with a colon only where the registry's names do.
    if (kind == QLatin1String("focus:focus"))
        kind = QStringLiteral("focus:");
    e.kind = kind;
    e.source = {message.service(), message.path()};
    e.detail1 = args.value(1).toInt();
    e.detail2 = args.value(2).toInt();
    const QVariant data = args.value(3).value<QDBusVariant>().variant();
    if (data.typeId() == QMetaType::QString)
        e.text = data.toString();
    m_events.append(e);
    m_lastAt = QDateTime::currentMSecsSinceEpoch();
}

QList<Event> EventLog::events()
{
    QCoreApplication::processEvents();
    return m_events;
}

void EventLog::clear()
{
    QCoreApplication::processEvents();
    m_events.clear();
}

bool EventLog::waitFor(const std::function<bool(const QList<Event> &)> &condition, int milliseconds)
{
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + milliseconds;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (condition(m_events))
            return true;
        if (QDateTime::currentMSecsSinceEpoch() > end)
            return false;
        QThread::msleep(20);
    }
}

bool EventLog::waitForQuiet(int quiet, int milliseconds)
{
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + milliseconds;
    m_lastAt = QDateTime::currentMSecsSinceEpoch();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastAt >= quiet)
            return true;
        if (now > end)
            return false;
        QThread::msleep(20);
    }
}

} // namespace accessibility
