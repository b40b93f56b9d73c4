/*
 * Connecting only accepts two class names and sets a flag. Opening a workbook only checks that the
 * file can be read and remembers its path. The rows are read lazily by load() the first time a
 * cell, the row count, a set or a save needs them. setCell edits those rows in memory,
 * saveWorkbook writes them back in GBK with CR LF line ends, and quit forgets them. A process-wide
 * factory lets tests substitute a subclass.
 */
#include "platform/automation/spreadsheet.h"

#include "platform/os/files.h"
#include "platform/text/gbk.h"

#include <QFile>
#include <QSaveFile>

namespace platform::automation {

namespace {

SpreadsheetFactory &factory()
{
    // This is a function-local static, so it exists on first use. While it is empty,
    // createSpreadsheet builds the plain Spreadsheet.
    static SpreadsheetFactory f;
    return f;
}

// A cell's text must not split its row or line apart when written back.
QString cellText(QString text)
{
    // For example, a cell holding "a\tb" is saved as "a b"; otherwise it would come back as two
    // cells.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

Spreadsheet::~Spreadsheet() = default;

int Spreadsheet::connectToNewObject(const QString &className)
{
    const QString name = className.trimmed();
    if (name.compare(QLatin1String("Excel.Sheet"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) != 0)
        return ClassNotFound;
    m_connected = true;
    return Success;
}

int Spreadsheet::disconnect()
{
    if (!m_connected)
        return NotConnected;
    quit();
    m_connected = false;
    return Success;
}

int Spreadsheet::openWorkbook(const QString &path)
{
    if (!m_connected)
        return NotConnected;
    // Reading a database's file would be enough to drop SQLite's locks on it.
    if (platform::os::isDatabaseFile(path))
        return CannotOpen;
    // The rows are read when a cell is first asked for: opening a big export only to quit again
    // must not hold the whole file in memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    m_rows.clear();
    m_loaded = false;
    m_path = path;
    m_open = true;
    return Success;
}

bool Spreadsheet::load() const
{
    // m_loaded makes the file read happen once per open. The members it fills are mutable, so
    // const readers such as cell() can trigger the read.
    if (m_loaded)
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = platform::text::fromGbk(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "a\tb\r\nc\r\n" splits into "a\tb", "c" and "", and dropping the empty last
    // part leaves two rows. An empty file gives a single empty part, which is dropped, so it has
    // zero rows.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the line end of the last row
    m_rows.clear();
    for (const QString &line : lines)
        m_rows.append(line.split(QLatin1Char('\t')));
    m_loaded = true;
    return true;
}

QString Spreadsheet::cell(int row, int column) const
{
    if (!m_open || !load() || row < 1 || row > m_rows.size() || column < 1)
        return {};
    // value() gives an empty string past the end of a row, so short rows read as blank cells.
    return m_rows[row - 1].value(column - 1);
}

int Spreadsheet::setCell(int row, int column, const QString &text)
{
    if (!m_connected)
        return NotConnected;
    if (!m_open)
        return NoWorkbook;
    if (row < 1 || column < 1)
        return NoWorkbook;
    if (!load())
        return CannotOpen;
    // Missing rows and cells are padded with empty ones. For example, setting (3, 2) on a one-row
    // sheet adds two rows and gives row 3 an empty first cell.
    while (m_rows.size() < row)
        m_rows.append(QStringList());
    QStringList &cells = m_rows[row - 1];
    while (cells.size() < column)
        cells.append(QString());
    cells[column - 1] = text;
    return Success;
}

int Spreadsheet::saveWorkbook()
{
    if (!m_connected)
        return NotConnected;
    if (!m_open)
        return NoWorkbook;
    if (!load())
        return CannotOpen;
    QString text;
    for (const QStringList &cells : std::as_const(m_rows)) {
        QStringList clean;
        for (const QString &c : cells)
            clean << cellText(c);
        text += clean.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return CannotSave;
    const QByteArray bytes = platform::text::toGbk(text);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return CannotSave;
    return Success;
}

int Spreadsheet::quit()
{
    m_rows.clear();
    m_path.clear();
    m_open = false;
    m_loaded = false;
    return Success;
}

std::unique_ptr<Spreadsheet> createSpreadsheet()
{
    return factory() ? factory()() : std::make_unique<Spreadsheet>();
}

SpreadsheetFactory setSpreadsheetFactory(SpreadsheetFactory f)
{
    SpreadsheetFactory previous = std::move(factory());
    factory() = std::move(f);
    return previous;
}

} // namespace platform::automation
