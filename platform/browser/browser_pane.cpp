#include "platform/browser/browser_pane.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform::browser {

BrowserPane::BrowserPane(const QString &name, QWidget *parent) : QTextBrowser(parent), m_name(name)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setOpenLinks(false);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
}

bool BrowserPane::navigate(const QString &pathOrAddress)
{
    const QString target = pathOrAddress.trimmed();
    if (target.isEmpty())
        return false;
    const QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() || !info.isReadable())
            return false;
        // Relative pictures and style sheets of the page resolve against its folder.
        setSearchPaths({info.absolutePath()});
        setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        m_location = info.absoluteFilePath();
        return true;
    }
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        m_location = url.toString();
        showRemote(url);
        return true;
    }
    return false;
}

void BrowserPane::showRemote(const QUrl &url)
{
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_net->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // A later navigation wins; a failed fetch leaves the pane as it was.
        if (m_location != url.toString() || reply->error() != QNetworkReply::NoError)
            return;
        setHtml(QString::fromUtf8(reply->readAll()));
    });
}

} // namespace platform::browser
