#pragma once

#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;

namespace platform::browser {

// A pane that shows a local HTML page or a web address. It starts blank, follows the size of
// its place, and never reports a failure: a page that cannot be shown leaves the pane as it was
// (the windows that host panes ignore such failures by design).
class BrowserPane : public QTextBrowser {
    Q_OBJECT
public:
    explicit BrowserPane(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    // A local file path or an http(s) address. True when the request was taken.
    bool navigate(const QString &pathOrAddress);
    // What was last asked for (empty while blank).
    QString location() const { return m_location; }
    bool isBlank() const { return m_location.isEmpty(); }

private:
    void showRemote(const QUrl &url);

    QString m_name;
    QString m_location;
    QNetworkAccessManager *m_net = nullptr;
};

} // namespace platform::browser
