#include "platform/ui/dialogs.h"

#include "platform/db/link_failure.h"
#include "platform/ui/response_window.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>

namespace platform::ui {

namespace {

DialogService *&serviceSlot()
{
    static DialogService *service = nullptr;
    return service;
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Information:
        return QMessageBox::Information;
    case Question:
        return QMessageBox::Question;
    case Exclamation:
        return QMessageBox::Warning;
    case StopSign:
        return QMessageBox::Critical;
    case NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

// Icons and type names of a file dialog's entries from their names alone. The toolkit's own
// provider opens a file whose name does not tell its type to read its first bytes; in the data
// folder that is the database or its log, and closing that descriptor drops every lock SQLite
// holds on the file for this process, after which another workstation may delete the log under
// the program's feet.
class NameOnlyIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        return QApplication::style()->standardIcon(type == Folder || type == Drive ? QStyle::SP_DirIcon
                                                                                    : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo &info) const override
    {
        return QApplication::style()->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }
};

} // namespace

int buttonCount(Buttons buttons)
{
    return int(standardButtons(buttons).size());
}

QList<QMessageBox::StandardButton> standardButtons(Buttons buttons)
{
    switch (buttons) {
    case Ok:
        return {QMessageBox::Ok};
    case OkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    }
    return {QMessageBox::Ok};
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(qtIcon(request.icon), request.title, request.text,
                                             QMessageBox::NoButton, parent);
    // Texts come from data as often as from code; "<" must show as itself.
    box->setTextFormat(Qt::PlainText);
    if (!request.spoken.isEmpty()) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            label->setAccessibleName(request.spoken);
    }
    const QList<QMessageBox::StandardButton> buttons = standardButtons(request.buttons);
    for (QMessageBox::StandardButton button : buttons)
        box->addButton(button);
    const int defaultIndex = request.defaultButton >= 1 && request.defaultButton <= buttons.size()
                                 ? request.defaultButton - 1
                                 : 0;
    box->setDefaultButton(buttons.at(defaultIndex));
    box->setEscapeButton(buttons.last());
    return box;
}

int buttonNumber(Buttons buttons, QMessageBox::StandardButton pressed)
{
    const QList<QMessageBox::StandardButton> list = standardButtons(buttons);
    const qsizetype index = list.indexOf(pressed);
    return index < 0 ? int(list.size()) : int(index) + 1;
}

QVariant dialogReturnValue(const QDialog *dialog)
{
    if (auto *response = dynamic_cast<const ResponseWindow *>(dialog))
        return response->returnValue();
    return dialog->result();
}

int QtDialogService::messageBox(const MessageRequest &request)
{
    std::unique_ptr<QMessageBox> box = makeMessageBox(request, QApplication::activeWindow());
    box->exec();
    return buttonNumber(request.buttons, box->standardButton(box->clickedButton()));
}

QString QtDialogService::saveFileName(const SaveRequest &request)
{
    // The toolkit's dialog, never the desktop's: only its icons can be kept from reading files.
    // It starts in an empty folder and moves to the asked one only once its icons come from
    // names, since it begins listing its first folder as it is made.
    QTemporaryDir empty;
    QFileDialog dialog(QApplication::activeWindow(), request.title, empty.path(), request.filter);
    static NameOnlyIcons icons;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setDirectory(request.directory.isEmpty() ? QDir::currentPath() : request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Callers ask their own overwrite question, in their own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QVariant QtDialogService::openResponse(QDialog *dialog)
{
    // exec() would delete a delete-on-close dialog before its value could be read.
    const bool deleteOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QDialog> guard(dialog);
    dialog->exec();
    if (!guard)
        return {};
    const QVariant value = dialogReturnValue(dialog);
    if (deleteOnClose)
        dialog->deleteLater();
    return value;
}

DialogService *setDialogService(DialogService *service)
{
    DialogService *previous = serviceSlot();
    serviceSlot() = service;
    return previous;
}

DialogService &dialogService()
{
    static QtDialogService real;
    DialogService *service = serviceSlot();
    return service ? *service : real;
}

int messageBox(const QString &title, const QString &text, Icon icon, Buttons buttons, int defaultButton)
{
    return messageBox(MessageRequest{title, text, icon, buttons, defaultButton});
}

int messageBox(MessageRequest request)
{
    if (request.defaultButton < 1 || request.defaultButton > buttonCount(request.buttons))
        request.defaultButton = 1;
    // A failure of the link is told once for what the user did (platform/db/link_failure.h). Every
    // box comes through here, and every message about such a failure carries its reason: asked
    // here, no window can forget to ask.
    if (const QString state = db::linkFailureToldIn(request.text); !state.isEmpty() && !db::tellFailure(state))
        return request.defaultButton;
    const int answer = dialogService().messageBox(request);
    db::modalWaitOver();
    return answer;
}

QString saveFileName(const QString &title, const QString &directory, const QString &filter,
                     const QString &defaultSuffix)
{
    const QString path = dialogService().saveFileName({title, directory, filter, defaultSuffix});
    db::modalWaitOver();
    return path;
}

void DialogService::beep() { QApplication::beep(); }

void beep() { dialogService().beep(); }

QVariant openResponse(QDialog *dialog)
{
    const QVariant value = dialogService().openResponse(dialog);
    db::modalWaitOver();
    return value;
}

} // namespace platform::ui
