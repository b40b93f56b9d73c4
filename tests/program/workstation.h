#pragma once

#include "tests/program/accessibility.h"
#include "tests/program/desktop.h"
#include "tests/program/keyboard.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace desktop {

// How a workstation is set up before the program starts on it.
struct Setting {
    QSize screen = QSize(1600, 1000);
    // A session bus with the accessibility bus behind it, and the program's accessibility on, as
    // when a screen reader runs.
    bool accessibility = false;
    // Done to the data folder before the program starts (a unit's decimals, receipts stored, the
    // printer a file); why it could not be done, empty when it was.
    std::function<QString(const DataFolder &)> prepare;
    QStringList arguments;
    // Added to the program's environment.
    QHash<QString, QString> environment;
};

// The program as a person meets it at a workstation: a desktop of its own, the person at its
// keyboard and mouse, a data folder on the demo database, with Setting::accessibility the
// session's accessibility bus that a screen reader reads, and the program started there. Each
// part stays reachable for what a test does beyond the start. Ended in the reverse order: the
// program first, the display last.
class Workstation {
public:
    explicit Workstation(Setting setting = {});
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    // Why the desktop, the person's tools, the data folder or the buses could not be had; empty
    // when all were.
    QString failure() const;
    // Prepares the data folder and starts the program; why that could not be done, empty when the
    // program runs.
    QString start();
    // Waits until the program's frame is the active window, and keeps its id in `frame`; why it
    // did not come.
    QString waitForFrame();
    // Waits for the frame, then logs in as the delivered administrator from its File menu, by keys;
    // why that failed, empty once the frame is active again.
    QString logIn();

    // What a screen reader reads: needs Setting::accessibility.
    accessibility::Reader reader() const;
    // Waits until the program shows its frame on the accessibility bus; a null node, with why in
    // *failure, when it did not.
    accessibility::Node frameOnTheBus(QString *failure) const;

    const Setting setting;
    PrivateDesktop desktop;
    Person person;
    DataFolder folder;
    std::unique_ptr<accessibility::SessionBus> session;
    std::unique_ptr<RunningProgram> program;
    QString frame;
};

} // namespace desktop
