#pragma once

#include "platform/ui/dialogs.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform::ui {

// Stands in for the user while it lives: answers message boxes, save dialogs and response
// windows from scripts given beforehand, records each of them, and never enters a modal loop.
// Installs itself on construction and puts back the previous service on destruction.
class ScriptedResponder final : public DialogService {
public:
    struct Box : MessageRequest {
        int answer = 0;
    };
    struct Response {
        QString name;  // the dialog's object name (a ResponseWindow's name)
        QString title;
        QVariant value; // what the opener got
    };
    using ResponseScript = std::function<QVariant(QDialog &dialog)>;

    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    // The answer to the next box not yet scripted. A box with no answer left gets its default
    // button; an answer that the box has no button for is reported and also gives the default.
    ScriptedResponder &answer(int button);
    // The answer to the next save dialog; an empty path cancels it. With no answer left the
    // dialog is cancelled.
    ScriptedResponder &answerSave(const QString &path);
    // Acts for the user on the next response window. The window has been shown and the events
    // its opening posted have run; the script acts on it (fills controls, clicks buttons, calls
    // closeWithReturn) and returns the value the opener gets, or an invalid QVariant to let the
    // window's own return value stand. With no script left the window just closes.
    ScriptedResponder &respond(ResponseScript script);

    // Runs as each message box comes, before it is answered: the user reading the window behind it.
    std::function<void(const MessageRequest &request)> onBox;

    const QList<Box> &boxes() const { return m_boxes; }
    // How often a field refused a key with the warning sound.
    int beeps() const { return m_beeps; }
    const QList<SaveRequest> &saveRequests() const { return m_saves; }
    const QList<Response> &responses() const { return m_responses; }
    // Scripted answers of every kind that no dialog has used yet.
    int pendingAnswers() const;

    int messageBox(const MessageRequest &request) override;
    QString saveFileName(const SaveRequest &request) override;
    QVariant openResponse(QDialog *dialog) override;
    void beep() override { ++m_beeps; }

private:
    DialogService *m_previous;
    QList<int> m_answers;
    QList<QString> m_saveAnswers;
    QList<ResponseScript> m_responseScripts;
    QList<Box> m_boxes;
    int m_beeps = 0;
    QList<SaveRequest> m_saves;
    QList<Response> m_responses;
};

} // namespace platform::ui
