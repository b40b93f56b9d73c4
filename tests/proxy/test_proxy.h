#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The loopback proxy (quillon-test-proxy) between a test and a database server: a child process
// that forwards every connection to the target port, optionally holding each chunk delayMs in
// each direction and passing no more than bytesPerMs in each (0: no limit), and counts connections
// and client turns (the client speaking again after the server answered). kill() cuts every link at once (both ends see it end),
// stop() leaves them silent with no end (SIGSTOP), resume() lets them go on. Ended with its owner.
class TestProxy {
public:
    explicit TestProxy(int targetPort, int delayMs = 0, int bytesPerMs = 0);
    ~TestProxy();
    TestProxy(const TestProxy &) = delete;
    TestProxy &operator=(const TestProxy &) = delete;

    // Empty when the proxy listens, otherwise why it does not.
    QString error() const { return m_error; }
    int port() const { return m_port; }

    long connections() const { return count("connections"); }
    long turns() const { return count("turns"); }
    // Counts from here on: what turns() and connections() say is then what came after.
    void resetCounts();

    void kill();
    void stop();
    void resume();

private:
    long count(const char *name) const;
    void signal(int sig);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    long m_turnsBase = 0;
    long m_connectionsBase = 0;
    QString m_error;
};

} // namespace testsupport
