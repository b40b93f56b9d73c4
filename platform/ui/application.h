#pragma once

#include <QApplication>

class QTranslator;

namespace platform::ui {

// The program's application object: an exception that escapes any Qt event handler takes the
// system-error route (see notifyGuarded) instead of ending the process. It speaks Chinese in
// Qt's own texts too (see installToolkitTranslations), and a command's key never types into a
// field (see installCommandKeyFilter).
class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Loads Qt's own Simplified Chinese texts (standard buttons "是", "否", "取消", "确定", the file
// dialog, the context menus of edits) from the toolkit's translation folder and installs them in
// the running application. Returns the installed translator (owned by the application), or nullptr
// when the translations are not installed: Qt then keeps its English texts.
QTranslator *installToolkitTranslations();

} // namespace platform::ui
