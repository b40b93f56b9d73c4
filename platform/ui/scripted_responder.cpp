#include "platform/ui/scripted_responder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QtDebug>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcResponder, "quillon.responder")

namespace platform::ui {

ScriptedResponder::ScriptedResponder() : m_previous(setDialogService(this)) {}

ScriptedResponder::~ScriptedResponder()
{
    setDialogService(m_previous);
}

ScriptedResponder &ScriptedResponder::answer(int button)
{
    m_answers.append(button);
    return *this;
}

ScriptedResponder &ScriptedResponder::answerSave(const QString &path)
{
    m_saveAnswers.append(path);
    return *this;
}

ScriptedResponder &ScriptedResponder::respond(ResponseScript script)
{
    m_responseScripts.append(std::move(script));
    return *this;
}

int ScriptedResponder::pendingAnswers() const
{
    return int(m_answers.size() + m_saveAnswers.size() + m_responseScripts.size());
}

int ScriptedResponder::messageBox(const MessageRequest &request)
{
    if (onBox)
        onBox(request);
    int answer = request.defaultButton;
    if (!m_answers.isEmpty()) {
        const int scripted = m_answers.takeFirst();
        if (scripted >= 1 && scripted <= buttonCount(request.buttons))
            answer = scripted;
        else
            qCWarning(lcResponder).noquote() << QStringLiteral("scripted answer %1 does not fit the box \"%2\"; default used")
                                        .arg(scripted)
                                        .arg(request.title);
    }
    Box box;
    static_cast<MessageRequest &>(box) = request;
    box.answer = answer;
    m_boxes.append(box);
    return answer;
}

QString ScriptedResponder::saveFileName(const SaveRequest &request)
{
    m_saves.append(request);
    return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
}

QVariant ScriptedResponder::openResponse(QDialog *dialog)
{
    const bool deleteOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QDialog> guard(dialog);

    // What the modal loop would do before the user acts: show it (its open event runs) and run
    // what that queued, and what those queued in turn. One round delivers only what was queued
    // before it began; a few rounds cover every chain of posts a window makes when it opens.
    dialog->show();
    for (int round = 0; round < 8 && guard; ++round)
        QCoreApplication::sendPostedEvents();

    QVariant value;
    if (guard && !m_responseScripts.isEmpty()) {
        const ResponseScript script = m_responseScripts.takeFirst();
        value = script(*dialog);
    }
    if (!guard)
        return value;
    if (dialog->isVisible())
        dialog->hide();
    if (!value.isValid())
        value = dialogReturnValue(dialog);
    m_responses.append({dialog->objectName(), dialog->windowTitle(), value});
    if (deleteOnClose)
        dialog->deleteLater();
    return value;
}

} // namespace platform::ui
