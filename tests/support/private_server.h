#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A PostgreSQL server of one test's own, on loopback, that the test may stop and start again
// while a connection of the program is open (the test run's shared server must stay up for the
// other suites). Made with the installed server's initdb and pg_ctl, run as the postgres user
// when the test runs as root; removed with its folder at the end.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Empty when the server runs, otherwise why it does not.
    QString error() const { return m_error; }
    // An ODBC connection string to the server, without a database, and to its database "postgres".
    QString serverString() const;
    QString connectString() const;

    // Fast stops: connections are cut as by a crash of the server.
    bool stop();
    bool start();

private:
    bool run(const QStringList &args);

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_asPostgres = false;
    bool m_running = false;
    QString m_error;
};

} // namespace testing_support
