#include "platform/os/programs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

namespace platform::os {
namespace {

std::function<bool(const QUrl &)> &openDocumentHandler()
{
    static std::function<bool(const QUrl &)> handler;
    return handler;
}

// A scheme has two letters at least, so a drive letter ("C:\...") is never taken for one.
bool startsWithScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

QUrl documentUrl(const QString &fileOrAddress)
{
    if (startsWithScheme(fileOrAddress) && !QFileInfo::exists(fileOrAddress))
        return QUrl(fileOrAddress, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(fileOrAddress).absoluteFilePath());
}

} // namespace

bool startProgram(const QString &program, const QStringList &args)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, args);
}

bool firstInstalledProgram(const QStringList &candidates, QString *found)
{
    for (const QString &name : candidates) {
        if (name.isEmpty())
            continue;
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            if (found)
                *found = path;
            return true;
        }
    }
    if (found)
        found->clear();
    return false;
}

bool openDocument(const QString &fileOrAddress)
{
    if (fileOrAddress.isEmpty())
        return false;
    const QUrl url = documentUrl(fileOrAddress);
    if (!url.isValid())
        return false;
    if (const auto &handler = openDocumentHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void setOpenDocumentHandler(std::function<bool(const QUrl &)> handler)
{
    openDocumentHandler() = std::move(handler);
}

} // namespace platform::os
