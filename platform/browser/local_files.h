#pragma once

#include <QString>
#include <QStringList>

class QUrl;
class QWebEngineProfile;

// Which local files the browser panes may load. The program's working folder is its data folder,
// and SQLite keeps its database there: a page that loaded a file of it (a picture whose source is
// "../quillon.db", a link to it) would have the engine open and close the database in this
// process, which drops every lock SQLite holds on it. So the panes load local files only from the
// folders that hold pages and pictures, and never a database's file.
namespace platform::browser {

// The folders a pane's local file must lie in: html/ and images/ of the data folder (the working
// folder), and the pages and pictures the program was delivered with.
QStringList localPageFolders();

// Whether a pane may load this local file: it exists, lies inside one of localPageFolders() once
// every link is resolved, and is no database's file. Looks at no file's contents.
bool mayLoadLocalFile(const QString &path);

// Whether a pane may load this address at all: a local file only as mayLoadLocalFile says; any
// other address is the engine's own affair.
bool mayLoad(const QUrl &url);

// Refuses every request of the profile's pages for a local file that mayLoadLocalFile refuses,
// before the engine opens it.
void guardLocalFiles(QWebEngineProfile *profile);

} // namespace platform::browser
