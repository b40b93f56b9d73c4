#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace platform::os {

// Starts the program detached, without a shell: arguments reach it as given. False when it
// could not be started (not found, not executable). Paths from configuration texts go through
// nativePath first.
bool startProgram(const QString &program, const QStringList &args = {});

// The first candidate name found on PATH; *found (may be null) gets its absolute path, or is
// cleared when none is installed. Empty names are skipped.
bool firstInstalledProgram(const QStringList &candidates, QString *found);

// Opens a local file or a web address in the desktop's default program. Text starting with a
// scheme ("https:", "mailto:", "file:") is taken as an address unless a file of that name
// exists; anything else is a path, made absolute against the current directory. Backslashes are
// not converted: use nativePath for configuration texts. False for empty text or when nothing
// could open it.
bool openDocument(const QString &fileOrAddress);

// While a handler is set, openDocument passes the URL to it instead of the desktop and returns
// its answer; tests use this so that nothing is ever launched. An empty function restores the
// desktop. Not thread-safe: set it before documents are opened.
void setOpenDocumentHandler(std::function<bool(const QUrl &)> handler);

} // namespace platform::os
