/*
 * Decides which local files the web panes may load. mayLoad lets any non-file address through and
 * hands file addresses to mayLoadLocalFile. That function resolves the real path and requires it
 * to lie under one of the page folders and not be a database file. LocalFileGuard applies the same
 * test to every request made by a profile's pages.
 */
#include "platform/browser/local_files.h"

#include "platform/os/files.h"
#include "platform/os/program_files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>

namespace platform::browser {

namespace {

class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!mayLoad(info.requestUrl()))
            info.block(true);
    }
};

bool inside(const QString &file, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a sibling such as "html2" from matching "html". A folder that does not
    // exist has an empty canonical path and matches nothing.
    return !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

} // namespace

QStringList localPageFolders()
{
    const QString data = QDir::currentPath();
    QStringList folders{data + QStringLiteral("/html"), data + QStringLiteral("/images")};
    // The delivered pictures are images/ and, for the pop-ups, resource/ beside the pages.
    for (const QString &delivered : platform::os::programFolders())
        folders << delivered + QStringLiteral("/html") << delivered + QStringLiteral("/images")
                << delivered + QStringLiteral("/resource");
    return folders;
}

bool mayLoadLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Every link resolved, ".." climbed: where the engine would really read.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || platform::os::isDatabaseFile(real))
        return false;
    const QStringList folders = localPageFolders();
    return std::any_of(folders.cbegin(), folders.cend(), [&real](const QString &f) { return inside(real, f); });
}

bool mayLoad(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("view-source"), Qt::CaseInsensitive) == 0)
        return mayLoad(QUrl(url.path()));
    if (!url.isLocalFile())
        return true;
    return mayLoadLocalFile(url.toLocalFile());
}

void guardLocalFiles(QWebEngineProfile *profile)
{
    profile->setUrlRequestInterceptor(new LocalFileGuard(profile));
}

} // namespace platform::browser
