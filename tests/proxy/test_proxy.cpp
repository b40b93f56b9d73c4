#include "tests/proxy/test_proxy.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace testsupport {

TestProxy::TestProxy(int targetPort, int delayMs, int bytesPerMs)
{
    const QString program = QStringLiteral(QUILLON_TEST_PROXY);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(targetPort),
                              QStringLiteral("--delay-ms"), QString::number(delayMs),
                              QStringLiteral("--bytes-per-ms"), QString::number(bytesPerMs),
                              QStringLiteral("--count-file"), m_dir.filePath(QStringLiteral("counts")),
                              QStringLiteral("--cut-file"), m_dir.filePath(QStringLiteral("cut"))});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
        return;
    }
    // Its first line names the port it listens on.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(10000);
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("port "))
        m_port = line.mid(5).toInt();
    if (m_port <= 0)
        m_error = QStringLiteral("%1 named no port (it said \"%2\")").arg(program, QString::fromUtf8(line));
}

TestProxy::~TestProxy()
{
    if (m_process.state() != QProcess::NotRunning) {
        signal(SIGKILL);
        m_process.waitForFinished(10000);
    }
}

long TestProxy::count(const char *name) const
{
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("counts")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ' ';
    const long base = qstrcmp(name, "turns") == 0 ? m_turnsBase : qstrcmp(name, "connections") == 0 ? m_connectionsBase : 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toLong() - base;
    return -1;
}

void TestProxy::resetCounts()
{
    m_turnsBase = 0;
    m_connectionsBase = 0;
    m_turnsBase = turns();
    m_connectionsBase = connections();
}

void TestProxy::signal(int sig)
{
    const qint64 pid = m_process.processId();
    if (pid > 0)
        ::kill(pid_t(pid), sig);
}

void TestProxy::kill()
{
    signal(SIGKILL);
    m_process.waitForFinished(10000);
}

bool TestProxy::cutAt(const QByteArray &pattern, Cut how, int bytes, bool thenRefuse)
{
    static const char *const actions[] = {"before", "swallow", "drop", "part", "hold"};
    if (pattern.isEmpty() || pattern.contains('\n'))
        return false;
    return arm(QByteArray(actions[int(how)]) + ' ' + QByteArray::number(bytes) + (thenRefuse ? " 1 " : " 0 ") + pattern);
}

bool TestProxy::acceptAgain() { return arm("none 0 0 -"); }

bool TestProxy::arm(const QByteArray &line)
{
    QFile file(m_dir.filePath(QStringLiteral("cut")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(line + '\n');
    file.close();
    const long before = count("armed");
    signal(SIGUSR1);
    // The proxy says it has read the file by counting it.
    for (int i = 0; i < 1000 && count("armed") == before; ++i)
        QThread::msleep(10);
    return count("armed") > before;
}

void TestProxy::stop() { signal(SIGSTOP); }
void TestProxy::resume() { signal(SIGCONT); }

} // namespace testsupport
