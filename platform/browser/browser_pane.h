#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QWebEngineView;

namespace platform::browser {

// Call once in main(), before the application object exists: the web engine reads its
// environment when it starts. Running as root the engine's sandbox cannot start, so it is
// switched off then (and only then).
void prepareWebEngine();

// A pane that shows a local HTML page or a web address on the web engine. It starts blank and
// creates its engine on the first navigation, so the many panes that are never given an address
// cost no engine process. It never reports a failure: a page that cannot be shown, a script
// error, a page's dialogs and downloads are dropped (the windows that host panes ignore such
// failures by design).
class BrowserPane : public QWidget {
    Q_OBJECT
public:
    using ScriptAnswer = std::function<void(const QVariant &value)>;

    explicit BrowserPane(const QString &name, QWidget *parent = nullptr);
    ~BrowserPane() override;

    QString name() const { return m_name; }
    // A local file path or an http(s) address. True when the request was taken; a missing file,
    // a folder, a file outside the page folders (local_files.h), an empty text or another scheme
    // is refused and leaves the pane as it was.
    bool navigate(const QString &pathOrAddress);
    // What was last asked for (empty while blank).
    QString location() const { return m_location; }
    bool isBlank() const { return m_location.isEmpty(); }

    // Whether the engine exists (from the first navigation on).
    bool hasEngine() const { return m_view != nullptr; }
    // True from a successful end of loading until the next navigation starts.
    bool isLoaded() const { return m_loaded; }
    // Runs a script on the loaded page; its value (invalid for none or an error) reaches
    // answer later on this thread, unless the pane went away. Does nothing and answers false
    // while no page is loaded.
    bool runScript(const QString &script, ScriptAnswer answer = {});
    // Banners cut to their pane show no scroll bars; the default shows them where a page needs them.
    void setScrollBarsShown(bool shown);
    // Stops a navigation in progress; the pane keeps what it shows.
    void stop();

signals:
    // A navigation ended: ok is false when it failed or was stopped.
    void loadFinished(bool ok);

private:
    void createEngine();

    QString m_name;
    QString m_location;
    bool m_loaded = false;
    bool m_scrollBars = true;
    QWebEngineView *m_view = nullptr;
};

} // namespace platform::browser
