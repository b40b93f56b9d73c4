#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The loopback proxy (quillon-test-proxy) between a test and a database server: a child process
// that forwards every connection to the target port, optionally holding each chunk delayMs in
// each direction and passing no more than bytesPerMs in each (0: no limit), and counts connections
// and client turns (the client speaking again after the server answered). kill() cuts every link at once (both ends see it end),
// stop() leaves them silent with no end (SIGSTOP), resume() lets them go on; cutAt() cuts one link
// at a given point of what the client says. Ended with its owner.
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

    // Where a link is cut around the client's message that holds the pattern.
    enum class Cut {
        Before,       // the message never reaches the server; both ends closed
        Swallowed,    // it never reaches the server; the link stays open, silent both ways
        DropAnswer,   // it reaches the server; the answer is dropped and both ends closed
        PartOfAnswer, // it reaches the server; `bytes` of the answer pass, then both ends close
        HoldAnswer,   // it reaches the server; the answer never comes and the link stays open
    };
    // Arms a cut of the next link whose client sends `pattern` (once); false when the proxy did
    // not take it. Arming again disarms what was armed before. With `thenRefuse` no new connection
    // passes after the cut (the network gone down) until acceptAgain().
    bool cutAt(const QByteArray &pattern, Cut how, int bytes = 0, bool thenRefuse = false);
    // New connections pass again (and nothing stays armed).
    bool acceptAgain();
    // The cuts made so far.
    long cuts() const { return count("cuts"); }

private:
    long count(const char *name) const;
    void signal(int sig);
    // Writes the cut file and has the proxy read it.
    bool arm(const QByteArray &line);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    long m_turnsBase = 0;
    long m_connectionsBase = 0;
    QString m_error;
};

} // namespace testsupport
