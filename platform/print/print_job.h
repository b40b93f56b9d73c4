#pragma once

#include "platform/print/destination.h"
#include "platform/print/print_settings.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::dataview { class DataStore; }

namespace platform::print {

// One print job, as the receipt window prints: open, send the printer's set-up bytes raw, print
// the view into the same job, close. Everything between open and close reaches the printer as
// one job in the order sent, so the set-up bytes arrive first and untouched.
//
// Every step answers 1, or -1 with the reason in lastError(). Sending to or closing a job that
// is not open fails; a job destroyed while open is dropped, not printed.
class PrintJob {
public:
    // The destination the settings name: a CUPS queue (the default one when unnamed), a file or
    // device, or a PDF preview.
    explicit PrintJob(const PrintSettings &settings = {});
    // Any destination; tests give a file.
    explicit PrintJob(std::unique_ptr<Destination> destination, const PrintOffsets &offsets = {});
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    int open(const QString &jobName);
    // The bytes exactly as given.
    int sendRaw(const QByteArray &bytes);
    // Every row of the store's view, laid out on paper and shifted by the offsets: ESC/P for a
    // printer, the same paper drawn for a PDF. A store without rows prints nothing and succeeds.
    int printView(const dataview::DataStore &store);
    // Submits the job. The job is closed afterwards whatever the outcome.
    int close();

    bool isOpen() const { return m_open; }
    QString jobName() const { return m_jobName; }
    // The print system's number of the job once it was handed over; 0 before or where none.
    int jobId() const { return m_destination->jobId(); }
    QString lastError() const { return m_lastError; }
    const Destination &destination() const { return *m_destination; }
    const PrintOffsets &offsets() const { return m_offsets; }

private:
    int fail(const QString &error);
    int succeed();

    std::unique_ptr<Destination> m_destination;
    PrintOffsets m_offsets;
    QString m_jobName;
    QString m_lastError;
    bool m_open = false;
};

} // namespace platform::print
