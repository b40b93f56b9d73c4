#pragma once

#include <QApplication>

namespace platform::ui {

// The program's application object: an exception that escapes any Qt event handler takes the
// system-error route (see notifyGuarded) instead of ending the process.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform::ui
