#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

// The frame's menu bar: File, Receipt, Query, Settings, Window and Help. Its items are reached by
// their names (m_denglu, m_zhuxiao, ...); each frame builds its own instance. The work sheets and
// the settings windows open by their window names through platform/ui/window_registry.h, after
// the menu's own checks (login, administrator).
class m_main {
public:
    explicit m_main(QMainWindow *frame);

    QAction *item(const QString &name) const { return m_items.value(name); }
    QMenu *windowMenu() const { return m_chuangkou; }

private:
    QAction *add(QMenu *menu, const QString &name, const QString &caption, std::function<void()> action = {},
                 bool enabled = true);

    QHash<QString, QAction *> m_items;
    QMenu *m_chuangkou = nullptr;
};

// The actions that the menu and the frames' buttons share; they act on the main frame.
namespace core {
void newReceipt();          // uo_4
void queryAndPrint();       // uo_6
void loginOrLogoff();       // uo_login
void startCalculator();     // uo_3
void openReceiptManagement();
void openHelpAddress(const QString &address);
} // namespace core
