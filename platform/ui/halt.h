#pragma once

#include <QList>

#include <functional>

namespace platform::ui {

enum class HaltKind {
    Immediate, // end the process now; no window's close handling runs
    Close,     // close every window (their close events run, nothing may refuse), then end
    Restart    // start the program again with the same arguments, then end this run
};

// Every halt goes through one handler, so that a test can see which halt a window asked for
// without losing its process. Without a handler, performHalt does the real thing. With one
// installed the halt functions return to their caller; window code must not count on them
// never returning.
using HaltHandler = std::function<void(HaltKind kind, int code)>;
HaltHandler setHaltHandler(HaltHandler handler);

void haltImmediately(int code = 0);
void haltClose(int code = 0);
void restart();

// What the program does for each kind when no handler is installed.
//  Immediate: flushes the standard streams and ends the process at once. Quitting the event
//    loop would not do: inside a modal dialog it only returns to the dialog's opener.
//  Close: runHaltCloseHandling, then quits every running event loop (the code becomes exec()'s
//    result); before any loop runs it ends the process at once.
//  Restart: starts applicationFilePath() with the same arguments in the current directory, then
//    halts immediately; when the new process cannot start, it logs that and this run goes on.
void performHalt(HaltKind kind, int code);

// Closes every visible top-level window. While it runs, closeQuery is not asked (isHalting()
// is true), but each window's closing handler runs and frames close their sheets first.
void runHaltCloseHandling();
bool isHalting();

// Records halt requests instead of performing them, while it lives.
class HaltRecorder {
public:
    struct Request {
        HaltKind kind;
        int code;
    };

    HaltRecorder();
    ~HaltRecorder();
    HaltRecorder(const HaltRecorder &) = delete;
    HaltRecorder &operator=(const HaltRecorder &) = delete;

    const QList<Request> &requests() const { return m_requests; }

private:
    QList<Request> m_requests;
    HaltHandler m_previous;
};

} // namespace platform::ui
