#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace platform::automation {

// Results of the calls: 0, or one of these negative codes (the connect's codes follow the
// automation convention that a caller shows the user).
enum Code {
    Success = 0,
    ClassNotFound = -2,   // no application registered under the class name
    NotConnected = -4,    // a call before a successful connect
    CannotOpen = -5,      // workbooks.open: the file cannot be read
    CannotSave = -6,      // activeworkbook.save: the file cannot be rewritten
    NoWorkbook = -7,      // a cell or a save without an open workbook
};

// The spreadsheet application that the system drives by automation. This system has no
// spreadsheet program; the stand-in is a small one of its own that keeps what an export needs: a
// workbook is a tab-separated text file (GBK, CR LF line ends) whose lines are the rows of
// worksheet 1, cells can be read and set, and a save writes the rows back in the same form, so a
// spreadsheet program opens the result. The calls are virtual so that a test can make one fail.
class Spreadsheet {
public:
    virtual ~Spreadsheet();

    // ConnectToNewObject: "Excel.Sheet" and "Excel.Application" (letter case aside) start the
    // application; any other class gives ClassNotFound.
    virtual int connectToNewObject(const QString &className);
    virtual int disconnect();
    bool connected() const { return m_connected; }

    // application.workbooks.open(path): the file's rows become the active workbook's worksheet 1.
    virtual int openWorkbook(const QString &path);
    // cells(row, column) of worksheet 1, 1-based; setting a cell beyond the rows or columns there
    // are adds them.
    virtual QString cell(int row, int column) const;
    virtual int setCell(int row, int column, const QString &text);
    int rowCount() const { return m_open && load() ? int(m_rows.size()) : 0; }
    // application.activeworkbook.save: rewrites the file it was opened from. The file is replaced
    // whole or not at all, so a failed save leaves it as it was.
    virtual int saveWorkbook();
    // application.displayalerts: with alerts on, quitting with unsaved changes would ask; the
    // stand-in never asks, it only keeps the setting.
    void setDisplayAlerts(bool on) { m_displayAlerts = on; }
    bool displayAlerts() const { return m_displayAlerts; }
    // application.quit: closes the workbook without saving.
    virtual int quit();

private:
    bool m_connected = false;
    bool m_displayAlerts = true;
    bool m_open = false;
    QString m_path;
    // The workbook's rows, read from the file on first use.
    bool load() const;
    mutable bool m_loaded = false;
    mutable QVector<QStringList> m_rows;
};

// The object an export drives; tests can install a factory of their own.
std::unique_ptr<Spreadsheet> createSpreadsheet();
using SpreadsheetFactory = std::function<std::unique_ptr<Spreadsheet>()>;
// Returns the factory it replaces; an empty one puts back the stand-in.
SpreadsheetFactory setSpreadsheetFactory(SpreadsheetFactory factory);

} // namespace platform::automation
