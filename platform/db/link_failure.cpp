#include "platform/db/link_failure.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace platform::db {

namespace {

// How long the program waited on the server, for the user.
QString waited(int seconds)
{
    return seconds > 0 ? QStringLiteral("数据库服务器 %1 秒内").arg(seconds) : QStringLiteral("数据库服务器长时间");
}

} // namespace

bool isLinkFailure(const QString &state)
{
    if (state.startsWith(QLatin1String("08")))
        return state != QLatin1String("08003");
    return state.startsWith(QLatin1String("28")) || state.startsWith(QLatin1String("57P0")) || state == QLatin1String("HYT01");
}

QString linkFailureReason(const QString &state, int answerSeconds)
{
    if (!isLinkFailure(state))
        return {};
    if (state == QLatin1String("08001") || state == QLatin1String("08004"))
        return QStringLiteral("无法连接数据库服务器：服务器没有运行、网络不通或服务器地址不对。请检查网络，或请管理员检查数据库服务器。"
                              "数据库的说明：");
    if (state.startsWith(QLatin1String("28")))
        return QStringLiteral("数据库服务器拒绝了登录：用户名或密码不对（密码见本工作站设置文件的 [Database] Password），"
                              "或没有这个数据库。请管理员检查。数据库的说明：");
    if (state == QLatin1String("08007"))
        return QStringLiteral("提交时与数据库服务器的连接中断，程序无法向服务器查明这次操作是否已经保存。请不要直接重做：等网络恢复后，"
                              "先查看数据是否已经保存（收费单据请在“收据管理”中按序列号查找），确实没有保存再重做。数据库的说明：");
    if (state == QLatin1String("HYT01"))
        return waited(answerSeconds)
            + QStringLiteral("没有应答，取消语句的请求也没有应答（服务器正忙，或已无法连接），连接已断开，这次操作没有完成。"
                             "程序会重新连接；若服务器常常这样忙，请管理员加大设置文件中的 AnswerTimeout。数据库的说明：");
    return QStringLiteral("与数据库服务器的连接已中断，这次操作没有完成。请检查网络后重试，程序会重新连接。数据库的说明：");
}

QString cancelledReason(const QString &state, int answerSeconds)
{
    if (state != QLatin1String("HYT00"))
        return {};
    return waited(answerSeconds)
        + QStringLiteral("没有完成这条语句（服务器正忙，或在等待别的工作站正在修改的数据），程序已让服务器取消它，这次操作没有完成。"
                         "请稍后重试；若大的查询或管理员的维护常要更久，请管理员加大设置文件中的 AnswerTimeout。数据库的说明：");
}

namespace {

// The action that met a failure of the link, until the program waits for the user again.
struct Action {
    bool met = false;
    bool told = false;
    int loopLevel = 0;
    quint64 over = 0;
    // The SQLSTATEs of the failures met, by which a message telling one is known.
    QStringList states;
};

Action &action()
{
    static Action a;
    return a;
}

// Whether the event loop now runs at the level the action came from, or above it.
bool backAtActionLevel() { return QThread::currentThread()->loopLevel() <= action().loopLevel; }

void endAction()
{
    Action &a = action();
    a = Action{false, false, 0, a.over + 1};
}

// Runs from the event loop. A box or a dialog the action opened runs a loop of its own, deeper
// than the one the action came from: the action is over only once that one runs again.
void endActionWhenWaiting()
{
    Action &a = action();
    if (!a.met)
        return;
    if (!backAtActionLevel()) {
        QTimer::singleShot(50, QCoreApplication::instance(), endActionWhenWaiting);
        return;
    }
    endAction();
}

} // namespace

void noteLinkFailure()
{
    QCoreApplication *app = QCoreApplication::instance();
    Action &a = action();
    if (a.met || !app || QThread::currentThread() != app->thread())
        return;
    a.met = true;
    a.loopLevel = QThread::currentThread()->loopLevel();
    QTimer::singleShot(0, app, endActionWhenWaiting);
}

void noteLinkFailure(const QString &state)
{
    noteLinkFailure();
    QCoreApplication *app = QCoreApplication::instance();
    Action &a = action();
    if (a.met && app && QThread::currentThread() == app->thread() && isLinkFailure(state) && !a.states.contains(state))
        a.states.append(state);
}

bool tellFailure(const QString &state)
{
    if (!isLinkFailure(state))
        return true;
    Action &a = action();
    if (!a.met)
        return true;
    if (a.told)
        return false;
    a.told = true;
    return true;
}

QString failureDetail(const QString &state, const QString &text, const QString &detail)
{
    return isLinkFailure(state) ? text : detail;
}

void modalWaitOver()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!action().met || !app || QThread::currentThread() != app->thread())
        return;
    // Posted, not timed: it runs as soon as the loop does, before the input that waits behind it.
    QMetaObject::invokeMethod(app, [] {
        if (action().met && backAtActionLevel())
            endAction();
    }, Qt::QueuedConnection);
}

QString linkFailureToldIn(const QString &text)
{
    for (const QString &state : std::as_const(action().states)) {
        // A silent server's reason opens with the seconds waited, which the words are known by
        // without.
        QString reason = linkFailureReason(state);
        if (state == QLatin1String("HYT01"))
            reason = reason.mid(waited(0).size());
        if (text.contains(reason))
            return state;
    }
    return {};
}

quint64 linkFailureActionsOver() { return action().over; }

bool linkFailedInThisAction() { return action().met; }

} // namespace platform::db
