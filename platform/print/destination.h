#pragma once

#include "platform/print/paper.h"
#include "platform/print/print_settings.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

namespace platform::print {

// Where a print job's output goes. A job opens its destination once, hands it raw bytes and
// views in order, and closes it, which submits the job; each step answers false with a reason
// in *error. A destination that is not closed submits nothing.
class Destination {
public:
    virtual ~Destination() = default;

    virtual bool open(const QString &jobName, QString *error) = 0;
    // True when views reach this destination as printer bytes (ESC/P through write()); false
    // when it draws the paper they make itself (drawPaper()).
    virtual bool takesPrinterBytes() const { return true; }
    virtual bool write(const QByteArray &bytes, QString *error) = 0;
    virtual bool drawPaper(const Paper &paper, QString *error);
    virtual bool close(QString *error) = 0;
    // A short description for messages: "print queue \"lq\"", "file /dev/usb/lp0".
    virtual QString describe() const = 0;
    // The number the print system gave the last job it took; 0 where jobs have none.
    virtual int jobId() const { return 0; }
};

// A file or a printer device: after close it holds exactly the bytes written, in one write, so
// a device sees the job whole. Opening creates or empties the file, so that a path that cannot
// be written fails at open.
class FileDestination : public Destination {
public:
    explicit FileDestination(const QString &path);
    bool open(const QString &jobName, QString *error) override;
    bool write(const QByteArray &bytes, QString *error) override;
    bool close(QString *error) override;
    QString describe() const override;

private:
    QFile m_file;
    QByteArray m_buffer;
};

// A CUPS queue taking the job as one raw document (no filter touches the bytes). Opening
// connects to the scheduler with a short timeout and looks the queue up, so a missing scheduler
// or queue fails at once; the bytes are held until close, which creates the job and sends them.
class CupsQueueDestination : public Destination {
public:
    // An empty queue name is the user's default queue; an empty server is CUPS's own choice.
    explicit CupsQueueDestination(const QString &queue = {}, int timeoutMs = 5000, const QString &server = {});
    ~CupsQueueDestination() override;
    bool open(const QString &jobName, QString *error) override;
    bool write(const QByteArray &bytes, QString *error) override;
    bool close(QString *error) override;
    QString describe() const override;
    int jobId() const override { return m_jobId; }

private:
    void disconnect();

    QString m_queue;
    QString m_server;
    QString m_resolved;   // the queue's own name once open
    QString m_jobName;
    int m_timeoutMs;
    int m_jobId = 0;
    void *m_http = nullptr;   // http_t, kept out of this header
    QByteArray m_buffer;
};

// A job as a CUPS scheduler lists it.
struct QueuedJob {
    int id = 0;
    QString queue;
    QString title;
    int state = 0;   // ipp_jstate_t: 9 completed, 7 cancelled, 8 aborted
    bool completed() const { return state == 9; }
};

// The jobs of a queue (every queue when empty), pending and finished, newest last, as the
// scheduler keeps them; false with a reason when it cannot be asked.
bool listCupsJobs(const QString &queue, const QString &server, QList<QueuedJob> *jobs, QString *error);

// A PDF file showing each page of the views as the printer prints them, for a preview: the same
// paper layout the printer's bytes come from, offsets included, on pages of the view's size.
// Printer set-up bytes mean nothing there and are accepted and dropped.
class PdfDestination : public Destination {
public:
    explicit PdfDestination(const QString &path);
    ~PdfDestination() override;
    bool open(const QString &jobName, QString *error) override;
    bool takesPrinterBytes() const override { return false; }
    bool write(const QByteArray &bytes, QString *error) override;
    bool drawPaper(const Paper &paper, QString *error) override;
    bool close(QString *error) override;
    QString describe() const override;

private:
    struct Document;
    QString m_path;
    QString m_jobName;
    std::unique_ptr<Document> m_doc;
};

std::unique_ptr<Destination> createDestination(const PrintTarget &target);

// A file destination never opens a database's file (platform::os::isDatabaseFile): the job would
// write over the database, and merely opening it drops SQLite's locks. True, with the reason in
// *error, when the path names one.
bool refuseDatabaseFile(const QString &path, const QString &description, QString *error);

} // namespace platform::print
