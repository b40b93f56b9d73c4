#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

class QDialog;
class QWidget;

namespace platform::ui {

enum Icon { Information, Question, Exclamation, StopSign, NoIcon };

// Button sets of a message box. The answer is the 1-based number of the button pressed, in the
// order the name lists them: YesNo gives Yes = 1, No = 2; YesNoCancel gives Yes = 1, No = 2,
// Cancel = 3.
enum Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

int buttonCount(Buttons buttons);

struct MessageRequest {
    QString title;
    QString text;
    Icon icon = Information;
    Buttons buttons = Ok;
    int defaultButton = 1;
    // What a screen reader reads for the text, when the text leaves out what someone who cannot
    // see the window behind the box must know (which receipt a question is about); the box shows
    // the text all the same. Empty: the text is read.
    QString spoken = {};
};

struct SaveRequest {
    QString title;
    QString directory;
    QString filter;        // Qt's form: "Text files (*.txt);;All files (*)"
    QString defaultSuffix; // appended when the name typed has none: "txt"
};

// Everything that waits for the user in a modal loop goes through this one service, so that
// tests can answer instead of a person (see ScriptedResponder).
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual int messageBox(const MessageRequest &request) = 0;
    // The chosen path, or an empty string when cancelled.
    virtual QString saveFileName(const SaveRequest &request) = 0;
    // Runs the dialog modally and returns its value (see dialogReturnValue). The dialog is not
    // deleted, unless it has Qt::WA_DeleteOnClose, and then only after its value was read.
    virtual QVariant openResponse(QDialog *dialog) = 0;
    // The system's warning sound, for a key a field will not take.
    virtual void beep();
};

// Installs a service and returns the one it replaces; nullptr puts back the real dialogs.
DialogService *setDialogService(DialogService *service);
DialogService &dialogService();

// A default button outside the set falls back to the first button. A box telling a failure of the
// link that the user's action has already been told of (its text carries the failure's reason, as
// the transaction words it) is not shown, and answers as its default button would.
int messageBox(const QString &title, const QString &text, Icon icon = Information, Buttons buttons = Ok,
               int defaultButton = 1);
int messageBox(MessageRequest request);
QString saveFileName(const QString &title, const QString &directory = {}, const QString &filter = {},
                     const QString &defaultSuffix = {});
QVariant openResponse(QDialog *dialog);
void beep();

// Creates a response window of class T from the arguments, runs it and destroys it:
//     QVariant user = openResponse<w_login>();
template <class T, class... Args>
QVariant openResponse(Args &&...args)
{
    std::unique_ptr<T> dialog(new T(std::forward<Args>(args)...));
    return openResponse(dialog.get());
}

// What a closed dialog hands back: a ResponseWindow's return value, else the dialog's result
// code (QDialog::Accepted or Rejected) as an int.
QVariant dialogReturnValue(const QDialog *dialog);

// The real dialogs.
class QtDialogService : public DialogService {
public:
    int messageBox(const MessageRequest &request) override;
    QString saveFileName(const SaveRequest &request) override;
    QVariant openResponse(QDialog *dialog) override;
};

// How the real message box is built and read, apart so that it can be checked without a modal loop.
// The buttons in answer order; the last one is also what Esc presses.
QList<QMessageBox::StandardButton> standardButtons(Buttons buttons);
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request, QWidget *parent = nullptr);
// The answer number of a pressed button; a box closed without a button counts as its last one.
int buttonNumber(Buttons buttons, QMessageBox::StandardButton pressed);

} // namespace platform::ui
