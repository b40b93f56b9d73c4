#include "core/login.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/text_entry.h"
#include "utility/globals.h"
#include "utility/password.h"

#include <QList>
#include <QPointer>
#include <QWidget>

using platform::ui::messageBox;
using utility::digestPassword;
using utility::isPasswordDigest;
using utility::passwordMatches;

namespace core {

namespace {
LoginIndicators *indicators = nullptr;
const QString kNoRight = QStringLiteral("当前用户没有运行的权限！");

void error(const QString &title, const QString &text) { messageBox(title, text, platform::ui::StopSign); }

// A failed read leaves some engines' transaction unusable until it is rolled back; these reads
// changed nothing, so the rollback loses nothing.
void failedRead(const QString &title)
{
    const QString text = sqlca.SQLErrText;
    sqlca.rollback();
    error(title, text);
}

// Whether table yh gives s_auserid the administrator's flag. A failed read shows the driver's text
// under 错误提示026; so does a missing row where the caller counts it as a failed read, else it
// is a user without the right.
bool holdsAdministratorFlag(bool missingRowFails)
{
    QVariantList row;
    sqlca.selectInto(QStringLiteral("select yh.gly from yh where yh.yhid = ?"), {s_auserid}, row);
    if (sqlca.SQLCode == -1 || (sqlca.SQLCode != 0 && missingRowFails)) {
        failedRead(QStringLiteral("错误提示026"));
        return false;
    }
    const QVariant flag = row.value(0);
    if (sqlca.SQLCode != 0 || !flag.isValid() || flag.toString() != QStringLiteral("是")) {
        error(QStringLiteral("错误提示"), kNoRight);
        return false;
    }
    return true;
}

struct AdministratorWindow {
    QPointer<QWidget> window;
    std::function<bool()> close;
};

// The windows marked so far that still exist.
QList<AdministratorWindow> &administratorWindows()
{
    static QList<AdministratorWindow> marked;
    marked.removeIf([](const AdministratorWindow &m) { return m.window.isNull(); });
    return marked;
}

// In the order they were opened; the first that stays ends it there, as the user kept it.
bool closeAdministratorWindows()
{
    // A copy: the closes run the windows' own code, which may open and mark others.
    const QList<AdministratorWindow> open = administratorWindows();
    for (const AdministratorWindow &m : open) {
        if (m.window && m.window->isVisible() && !m.close())
            return false;
    }
    return true;
}
} // namespace

void setLoginIndicators(LoginIndicators *i) { indicators = i; }
LoginIndicators *loginIndicators() { return indicators; }

QString loggedInStatusText()
{
    return QStringLiteral("工号：") + s_auserid + QStringLiteral("   姓名：") + s_ausername;
}

bool checkAdministratorRight()
{
    if (!b_ifdl) {
        error(QStringLiteral("错误提示"), kNoRight);
        return false;
    }
    return holdsAdministratorFlag(false);
}

void markAdministratorWindow(QWidget *window, std::function<bool()> close)
{
    administratorWindows().append({window, std::move(close)});
}

LoginOutcome login(const QString &staffIdEntered, const QString &passwordEntered)
{
    const QString staffId = staffIdEntered.trimmed();
    const QString password = passwordEntered.trimmed();
    if (staffId.isEmpty()) {
        error(QStringLiteral("错误提示"), QStringLiteral("您输入的工号无效!"));
        return {false, LoginFocus::StaffId};
    }
    // No stored ID holds a NUL, and one driver would compare only the text before it.
    if (staffId.contains(QChar(0))) {
        error(QStringLiteral("错误提示"), QStringLiteral("找不到该工号！"));
        return {false, LoginFocus::StaffId};
    }
    // Nothing stored holds a character GBK cannot: such an entry is refused before the database
    // is asked. The password is a secret, so its message names no character.
    if (platform::ui::refuseNonGbkEntry(QStringLiteral("工号"), staffId))
        return {false, LoginFocus::StaffId};
    if (platform::ui::refuseNonGbkEntry(QStringLiteral("密码"), password, true))
        return {false, LoginFocus::Password};
    QVariantList row;
    sqlca.selectInto(QStringLiteral("select count(yh.yhid) from yh where yh.yhid = ?"), {staffId}, row);
    if (sqlca.SQLCode != 0) {
        failedRead(QStringLiteral("错误提示022"));
        return {false, LoginFocus::Unchanged};
    }
    if (row.value(0).toLongLong() < 1) {
        error(QStringLiteral("错误提示"), QStringLiteral("找不到该工号！"));
        return {false, LoginFocus::StaffId};
    }
    sqlca.selectInto(QStringLiteral("select yh.mm, yh.yhmc from yh where yh.yhid = ?"), {staffId}, row);
    if (sqlca.SQLCode != 0) {
        failedRead(QStringLiteral("错误提示040"));
        return {false, LoginFocus::Unchanged};
    }
    const QVariant stored = row.value(0);
    if (!passwordMatches(stored, password)) {
        error(QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"));
        return {false, LoginFocus::Password};
    }
    // A password still kept in plain form is stored as its digest from now on.
    const QString storedText = stored.toString();
    if (!storedText.isEmpty() && !isPasswordDigest(storedText)) {
        const QString digest = digestPassword(password);
        if (!digest.isEmpty()
            && sqlca.execute(QStringLiteral("update yh set mm = ? where yhid = ? and mm = ?"), {digest, staffId, storedText}) == 0)
            sqlca.commit();
        else
            sqlca.rollback();
    }
    s_auserid = staffId;
    s_ausername = row.value(1).isValid() ? row.value(1).toString() : QString();
    b_ifdl = true;
    if (indicators)
        indicators->showLoggedIn();
    return {true, LoginFocus::Unchanged};
}

} // namespace core

bool gf_checklogin()
{
    if (!b_ifdl) {
        core::error(QStringLiteral("错误提示"), QStringLiteral("您还未登录系统！"));
        return false;
    }
    if (s_auserid.isNull() || s_auserid.trimmed().isEmpty()) {
        core::error(QStringLiteral("错误提示"), QStringLiteral("工号错误，请重新登录系统！"));
        return false;
    }
    return true;
}

bool gf_checkadmin()
{
    if (!b_ifdl) {
        core::error(QStringLiteral("错误提示"), QStringLiteral("您还未登录系统！"));
        return false;
    }
    return core::holdsAdministratorFlag(true);
}

void gf_logoff()
{
    auto *ind = core::loginIndicators();
    if (ind && ind->hasActiveSheet()) {
        messageBox(QStringLiteral("操作提示"), QStringLiteral("注销用户之前请关闭所有操作！"));
        return;
    }
    if (messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要注销当前用户吗？"), platform::ui::Question,
                   platform::ui::YesNo, 1) != 1)
        return;
    // The administrator's windows go while their user is still logged in, so that a Yes to their
    // question about unsaved changes still saves.
    if (!core::closeAdministratorWindows())
        return;
    s_auserid = QString();
    s_ausername = QString();
    b_ifdl = false;
    if (ind)
        ind->showLoggedOut();
}
