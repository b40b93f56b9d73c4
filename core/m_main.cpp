#include "core/m_main.h"

#include "controls/uo_pcibutton.h"
#include "core/database_init.h"
#include "core/login.h"
#include "core/settings.h"
#include "core/w_login.h"
#include "core/w_logo.h"
#include "core/w_main.h"
#include "platform/os/files.h"
#include "platform/os/programs.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/halt.h"
#include "platform/ui/popups.h"
#include "platform/ui/system_error.h"
#include "platform/ui/window_registry.h"
#include "utility/globals.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

using platform::ui::messageBox;

namespace core {

void newReceipt()
{
    if (!gf_checklogin())
        return;
    platform::ui::openRegisteredWindow(QStringLiteral("w_sj"), theFrame());
}

void queryAndPrint()
{
    if (!gf_checklogin())
        return;
    platform::ui::openRegisteredWindow(QStringLiteral("w_cxdy"), theFrame());
}

void loginOrLogoff()
{
    if (b_ifdl)
        gf_logoff();
    else
        platform::ui::openResponse<w_login>();
}

void startCalculator()
{
    // Each press starts another calculator; when none is installed nothing happens.
    QString program;
    if (platform::os::firstInstalledProgram(calculatorCandidates(), &program))
        platform::os::startProgram(program);
}

void openReceiptManagement()
{
    if (!gf_checklogin() || !gf_checkadmin())
        return;
    platform::ui::openRegisteredWindow(QStringLiteral("w_sjgl"), theFrame());
}

void openHelpAddress(const QString &address)
{
    if (address.trimmed().isEmpty())
        return;
    platform::os::openDocument(platform::os::nativePath(address));
}

} // namespace core

QAction *m_main::add(QMenu *menu, const QString &name, const QString &caption, std::function<void()> action,
                     bool enabled)
{
    QAction *a = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(enabled);
    if (action)
        QObject::connect(a, &QAction::triggered, a, [name, action] {
            platform::ui::guarded(QStringLiteral("m_main"), name, QStringLiteral("clicked"), action);
        });
    m_items.insert(name, a);
    return a;
}

m_main::m_main(QMainWindow *frame)
{
    QMenuBar *bar = frame->menuBar();
    auto top = [&](const QString &name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(name);
        m_items.insert(name, m->menuAction());
        return m;
    };
    QMenu *file = top(QStringLiteral("m_wenjian"), QStringLiteral(" 文件(&F) "));
    add(file, QStringLiteral("m_denglu"), QStringLiteral("登录(&L)"), [] {
        if (!b_ifdl)
            platform::ui::openResponse<w_login>();
    });
    add(file, QStringLiteral("m_zhuxiao"), QStringLiteral("注销(&E)"), [] {
        if (b_ifdl)
            gf_logoff();
    }, false);
    add(file, QStringLiteral("m_l1"), QStringLiteral("-"));
    add(file, QStringLiteral("m_tuichu"), QStringLiteral("退出(&Q)"), [] {
        if (messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要退出系统吗？"), platform::ui::Question,
                       platform::ui::YesNo, 1) == 1)
            platform::ui::haltImmediately();
    });

    QMenu *receipt = top(QStringLiteral("m_shouju"), QStringLiteral(" 收据(&S) "));
    add(receipt, QStringLiteral("m_xinjianshouju"), QStringLiteral("新建收据(&N)"), [] {
        if (w_main *f = theFrame())
            f->uo_4->trigger<&uo_pcibutton::ue_clicked>();
    });
    add(receipt, QStringLiteral("m_sjcx"), QStringLiteral("收据管理(&M)"), [] { core::openReceiptManagement(); });

    QMenu *query = top(QStringLiteral("m_chaixun"), QStringLiteral(" 查询(&Q) "));
    add(query, QStringLiteral("m_cxtj"), QStringLiteral("查询打印(&Q)"), [] {
        if (w_main *f = theFrame())
            f->uo_6->trigger<&uo_pcibutton::ue_clicked>();
    });

    QMenu *settings = top(QStringLiteral("m_shezhi"), QStringLiteral(" 设置(&C) "));
    auto settingsItem = [&](const QString &name, const QString &caption, const QString &window) {
        add(settings, name, caption, [window] {
            if (!gf_checkadmin())
                return;
            platform::ui::openRegisteredWindow(window, theFrame());
        });
    };
    settingsItem(QStringLiteral("m_sfdwsz"), QStringLiteral("收费参数设置(&D)"), QStringLiteral("w_dw"));
    settingsItem(QStringLiteral("m_xhsz"), QStringLiteral("用户设置(&U)"), QStringLiteral("w_yh"));
    add(settings, QStringLiteral("m_l4"), QStringLiteral("-"));
    settingsItem(QStringLiteral("m_kssz"), QStringLiteral("科室设置(&K)"), QStringLiteral("w_ks"));
    settingsItem(QStringLiteral("m_yssz"), QStringLiteral("医生设置(&Y)"), QStringLiteral("w_ys"));
    settingsItem(QStringLiteral("m_sfxmsz"), QStringLiteral("收费项目设置(&S)"), QStringLiteral("w_sfxm"));
    settingsItem(QStringLiteral("m_sgxmbx"), QStringLiteral("收费项目报销比例设置(&X)"), QStringLiteral("w_sfxmbxbl"));
    settingsItem(QStringLiteral("m_bxbl"), QStringLiteral("总报销比例设置(&B)"), QStringLiteral("w_bxbl"));
    settingsItem(QStringLiteral("m_jsfs"), QStringLiteral("结算方式"), QStringLiteral("w_jsfs"));
    add(settings, QStringLiteral("m_l5"), QStringLiteral("-"));
    QMenu *database = settings->addMenu(QStringLiteral("数据库管理(&M)"));
    database->setObjectName(QStringLiteral("m_sjkgl"));
    m_items.insert(QStringLiteral("m_sjkgl"), database->menuAction());
    add(database, QStringLiteral("m_sjkbf"), QStringLiteral("数据库备份(&B)"), {}, false);
    add(database, QStringLiteral("m_sjkhf"), QStringLiteral("数据库恢复(&R)"), {}, false);
    add(database, QStringLiteral("m_l8"), QStringLiteral("-"));
    add(database, QStringLiteral("m_sjkcsh"), QStringLiteral("数据库初始化(&I)"), [] { initialiseDatabase(); });

    m_chuangkou = top(QStringLiteral("m_chuangkou"), QStringLiteral(" 窗口(&W) "));
    add(m_chuangkou, QStringLiteral("m_chuangkouliebiao"), QStringLiteral("窗口列表"), [] {});

    QMenu *help = top(QStringLiteral("m_bangzhu"), QStringLiteral(" 帮助(&H) "));
    QAction *manual = add(help, QStringLiteral("m_bangzhuzhuti"), QStringLiteral("用户手册    "),
                          [] { core::openHelpAddress(mrwz_help); });
    // F1 from the frame and from any of its sheets.
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    manual->setShortcutContext(Qt::WindowShortcut);
    frame->addAction(manual);
    add(help, QStringLiteral("m_l2"), QStringLiteral("-"));
    add(help, QStringLiteral("m_h40"), QStringLiteral("个性化开发"), [] { core::openHelpAddress(mrwz_rjdz); });
    add(help, QStringLiteral("m_h4"), QStringLiteral("软件更新"), [] { core::openHelpAddress(mrwz_update); });
    add(help, QStringLiteral("m_l6"), QStringLiteral("-"));
    add(help, QStringLiteral("m_guanyu"), QStringLiteral("关于(&A)"), [] { platform::ui::openPopup<w_logo>(); });
}
