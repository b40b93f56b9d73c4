#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a screen reader hears of a running program: its accessibility tree read over the
// desktop's accessibility bus (AT-SPI), from outside the program, as a screen reader reads it.
namespace accessibility {

// A desktop session's buses, of this object's own: a session bus, and behind it the
// accessibility bus that the session starts when first asked for it (at-spi-bus-launcher, with
// its registry of programs). Ended with the object.
class SessionBus {
public:
    // The display the session's programs show on.
    explicit SessionBus(const QString &display);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Why the buses could not be had; empty when both run.
    QString failure() const { return m_failure; }
    // What a program started on this session needs in its environment, its accessibility on.
    QHash<QString, QString> environment() const;
    // The accessibility bus, as this process reads it.
    QDBusConnection accessibilityBus() const { return QDBusConnection(m_readerName); }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
    QString m_sessionName, m_readerName;
    QString m_failure;
};

// An object of a program's tree: the program's name on the bus and the object's path.
struct Node {
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty(); }
    bool operator==(const Node &) const = default;
};

// The AT-SPI states a test asks about (AtspiStateType).
enum class State { Editable = 7, Enabled = 8, Focusable = 11, Focused = 12, Selected = 23, Showing = 25 };

// Reads the tree through the accessibility bus's interfaces (org.a11y.atspi.*).
class Reader {
public:
    explicit Reader(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // The programs the desktop's registry knows.
    QList<Node> applications() const;
    // The first program registered under this name, or a null node.
    Node application(const QString &name) const;

    QString name(const Node &node) const;
    // AT-SPI's name of the role: "text", "combo box", "form", "table", "label", "list item" ...
    QString role(const Node &node) const;
    QList<Node> children(const Node &node) const;
    Node parent(const Node &node) const;
    // The interfaces it offers, without the "org.a11y.atspi." in front: "Text", "Value" ...
    QStringList interfaces(const Node &node) const;
    bool hasState(const Node &node, State state) const;
    // The whole text of its Text interface; none when it offers no such interface.
    std::optional<QString> text(const Node &node) const;
    // The current value of its Value interface.
    std::optional<double> value(const Node &node) const;
    // Its description (what a reader says after the name and the text).
    QString description(const Node &node) const;
    // The objects that label it (its "labelled by" relation): the caption drawn beside a field.
    QList<Node> labelledBy(const Node &node) const;
    // Where it lies on the screen (its Component interface); empty when it offers none.
    QRect extents(const Node &node) const;

    // A table's rows and columns (its Table interface), and where a cell of it lies: the row and
    // column of the child at that index, as a screen reader finds a cell's place.
    int rowCount(const Node &table) const;
    int columnCount(const Node &table) const;
    int indexInParent(const Node &node) const;
    int rowAtIndex(const Node &table, int index) const;
    int columnAtIndex(const Node &table, int index) const;
    // The header of a table's column; a null node when it has none.
    Node columnHeader(const Node &table, int column) const;

    // Asks for an action by its name ("Press", "SetFocus") and does not wait for it to be done, since
    // it may open a modal window; false when the object offers no such action.
    bool doAction(const Node &node, const QString &action) const;
    // The keys that do an action from anywhere in its window, as a reader says them with the
    // object ("Ins", "Ctrl+S"); empty when it has none or no such action.
    QString keyBinding(const Node &node, const QString &action) const;
    // Replaces the text of an editable text, as a reader's user would.
    bool setText(const Node &node, const QString &text) const;

    // The nodes under root (root first, depth first) that match; below a node that descend refuses
    // nothing is read.
    QList<Node> find(const Node &root, const std::function<bool(const Node &)> &match,
                     const std::function<bool(const Node &)> &descend = {}) const;
    // The first node under root with this role and name.
    Node findNamed(const Node &root, const QString &role, const QString &name) const;

private:
    // The actions it offers, in order: each one's name and its keys.
    QList<std::pair<QString, QString>> actions(const Node &node) const;
    QVariant property(const Node &node, const QString &interface, const QString &name) const;
    QList<QVariant> call(const Node &node, const QString &interface, const QString &method, const QVariantList &args = {}) const;

    QDBusConnection m_bus;
};

// One event a program sent on the accessibility bus, named as a screen reader names it
// ("object:state-changed:focused", "object:text-changed:insert", "object:text-caret-moved",
// "focus:", "window:activate" ...).
struct Event {
    QString kind;
    Node source;
    int detail1 = 0;
    int detail2 = 0;
    QString text;  // what its data carries as text: the text inserted or deleted, a window's title
};

// What a screen reader is told while it listens: the events it asks the desktop's registry for
// (those a screen reader asks for, so that the programs send what they send to one), in the
// order they come. The programs send events only while someone listens, so the log listens from
// its making on.
class EventLog : public QObject {
    Q_OBJECT
public:
    explicit EventLog(QDBusConnection bus);
    ~EventLog() override;

    // Why the registry would not listen; empty when it does.
    QString failure() const { return m_failure; }
    // Every event received until now, in order.
    QList<Event> events();
    // Forgets what was received until now.
    void clear();
    // Waits until what was received since the last clear() satisfies `condition`; its last answer.
    bool waitFor(const std::function<bool(const QList<Event> &)> &condition, int milliseconds);
    // Waits until no event has come for `quiet` milliseconds (at most `milliseconds` in all);
    // false when events kept coming.
    bool waitForQuiet(int quiet, int milliseconds);

private slots:
    void received(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    QStringList m_registered;
    QList<Event> m_events;
    qint64 m_lastAt = 0;
    QString m_failure;
};

} // namespace accessibility
