#include "platform/print/destination.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace platform::print {

namespace {

constexpr int pdfDpi = 300;

} // namespace

struct PdfDestination::Document {
    explicit Document(const QString &path)
        : writer(path)
    {
        writer.setResolution(pdfDpi);
    }

    QPdfWriter writer;
    QPainter painter;
    bool started = false;

    // The first page starts with the painter; every later one is a new page of the same file.
    bool startPage(const QSizeF &inches)
    {
        const QPageSize size(inches, QPageSize::Inch);
        if (!started) {
            writer.setPageSize(size);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            started = painter.begin(&writer);
            return started;
        }
        writer.setPageSize(size);
        return writer.newPage();
    }
};

PdfDestination::PdfDestination(const QString &path)
    : m_path(path)
{
}

// A job dropped while open leaves no half-drawn preview behind.
PdfDestination::~PdfDestination()
{
    if (!m_doc)
        return;
    if (m_doc->painter.isActive())
        m_doc->painter.end();
    m_doc.reset();
    QFile::remove(m_path);
}

bool PdfDestination::open(const QString &jobName, QString *error)
{
    m_doc.reset();
    m_jobName = jobName;
    if (refuseDatabaseFile(m_path, describe(), error))
        return false;
    // The writer opens its file only when painting starts; trying it now reports a bad path at
    // open, as the other destinations do.
    QFile probe(m_path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法打开%1：%2").arg(describe(), probe.errorString());
        return false;
    }
    probe.close();
    m_doc = std::make_unique<Document>(m_path);
    m_doc->writer.setTitle(jobName);
    m_doc->writer.setCreator(QStringLiteral("Quillon"));
    return true;
}

bool PdfDestination::write(const QByteArray &bytes, QString *error)
{
    Q_UNUSED(bytes);
    if (!m_doc) {
        *error = QStringLiteral("%1没有打开").arg(describe());
        return false;
    }
    return true;
}

bool PdfDestination::drawPaper(const Paper &paper, QString *error)
{
    if (!m_doc) {
        *error = QStringLiteral("%1没有打开").arg(describe());
        return false;
    }
    const QSizeF pageInches(std::max(1.0, paper.pageInches.width()), std::max(1.0, paper.pageInches.height()));
    for (int page = 0; page < paper.pages; ++page) {
        if (!m_doc->startPage(pageInches)) {
            *error = QStringLiteral("无法在%1上绘制").arg(describe());
            return false;
        }
        paintPaper(m_doc->painter, paper, page, pdfDpi);
    }
    return true;
}

bool PdfDestination::close(QString *error)
{
    if (!m_doc) {
        *error = QStringLiteral("%1没有打开").arg(describe());
        return false;
    }
    // A job with no view still gives a readable file: one empty page.
    bool ok = m_doc->started || m_doc->startPage(QSizeF(8.27, 11.69));
    if (ok)
        ok = m_doc->painter.end();
    m_doc.reset();
    if (!ok || QFile(m_path).size() == 0) {
        *error = QStringLiteral("无法写入%1").arg(describe());
        return false;
    }
    return true;
}

QString PdfDestination::describe() const
{
    return QStringLiteral("PDF文件%1").arg(m_path);
}

} // namespace platform::print
