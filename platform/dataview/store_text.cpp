// Rows as text and XML: the tab-separated export the windows save, and the imports that add
// rows from text or from XML.
#include "platform/dataview/store_detail.h"

#include "platform/dataview/format.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace platform::dataview {

QString DataStore::toText(bool headers) const
{
    QString out;
    auto clean = [](QString s) {
        // A tab or line break inside a value would break the row apart.
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    };
    if (headers) {
        QStringList names;
        for (int c = 1; c <= columnTotal(); ++c)
            names << columnName(c);
        out += names.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    for (RowId id : m_primary) {
        QStringList values;
        for (int c = 0; c < int(m_columns.size()); ++c)
            values << clean(exportText(cell(id, c)));
        out += values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
}

long DataStore::importText(const QString &text)
{
    if (!m_def)
        return -1;
    QList<QVector<QVariant>> rows;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        QVector<QVariant> row(qsizetype(m_columns.size()));
        for (int c = 0; c < int(m_columns.size()) && c < fields.size(); ++c)
            if (!convertForColumn(c + 1, fields[c], &row[c])) {
                m_lastError = QStringLiteral("line %1, column %2: \"%3\" does not fit")
                                  .arg(rows.size() + 1).arg(c + 1).arg(fields[c]);
                return -1;
            }
        rows << row;
    }
    return appendImported(rows);
}

long DataStore::importXml(const QString &xml)
{
    if (!m_def)
        return -1;
    // The text is already decoded: drop the declaration's encoding claim.
    QString body = xml;
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    body.remove(decl);
    QXmlStreamReader reader(body);
    QList<QVector<QVariant>> rows;
    int depth = 0;
    QVector<QVariant> row;
    bool inRow = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2) {
                inRow = true;
                row = QVector<QVariant>(qsizetype(m_columns.size()));
            } else if (depth == 3 && inRow) {
                const int c = column(reader.name().toString());
                const QString text = reader.readElementText();
                --depth;
                if (c > 0 && !text.isEmpty() && !convertForColumn(c, text, &row[c - 1])) {
                    m_lastError = QStringLiteral("\"%1\" does not fit column %2").arg(text, columnName(c));
                    return -1;
                }
            }
        } else if (reader.isEndElement()) {
            if (depth == 2 && inRow) {
                rows << row;
                inRow = false;
            }
            --depth;
        }
    }
    if (reader.hasError()) {
        m_lastError = reader.errorString();
        return -1;
    }
    return appendImported(rows);
}

long DataStore::appendImported(const QList<QVector<QVariant>> &rows)
{
    // Imported rows are new rows after those already there; all or nothing was checked before.
    const long first = long(m_primary.size()) + 1;
    for (const auto &row : rows) {
        const RowId id = newRow();
        m_status[id] = std::uint8_t(Status::NewModified);
        for (int c = 0; c < row.size(); ++c)
            storeCell(id, c, row[c]);
        m_primary.push_back(id);
    }
    if (m_current < 0 && !m_primary.empty())
        m_current = 0;
    if (!rows.isEmpty())
        announce(Change::Inserted, first, long(m_primary.size()));
    return long(rows.size());
}

} // namespace platform::dataview
