#include "platform/db/link_failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/response_window.h"
#include "platform/ui/scripted_responder.h"

#include "ui_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A login-like response window: hands back the user name typed, unless cancelled.
class AskName : public ResponseWindow {
public:
    explicit AskName(QStringList *log = nullptr) : ResponseWindow(QStringLiteral("w_askname")), m_log(log)
    {
        setWindowTitle(QStringLiteral("系统登录"));
        sle_user = new QLineEdit(this);
        cb_ok = new QPushButton(QStringLiteral("确定"), this);
        connect(cb_ok, &QPushButton::clicked, this, [this] { closeWithReturn(sle_user->text()); });
        setEvent(QStringLiteral("ue_opened"), [this] { note(QStringLiteral("ue_opened")); });
    }

    QLineEdit *sle_user;
    QPushButton *cb_ok;
    bool refuse = false;

protected:
    void open() override
    {
        note(QStringLiteral("open"));
        post(QStringLiteral("ue_opened"));
    }
    bool closeQuery() override { return refuse; }
    void closing() override { note(QStringLiteral("close")); }

private:
    void note(const QString &what)
    {
        if (m_log)
            m_log->append(what);
    }
    QStringList *m_log;
};

} // namespace

TEST(ScriptedResponder, AnswersAYesNoBoxAndRecordsWhatItShowed)
{
    ScriptedResponder user;
    user.answer(2);
    EXPECT_EQ(messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要退出系统吗？"), Question, YesNo), 2);
    ASSERT_EQ(user.boxes().size(), 1);
    const ScriptedResponder::Box &box = user.boxes()[0];
    EXPECT_EQ(box.title, QStringLiteral("操作提示"));
    EXPECT_EQ(box.text, QStringLiteral("您确定要退出系统吗？"));
    EXPECT_EQ(box.icon, Question);
    EXPECT_EQ(box.buttons, YesNo);
    EXPECT_EQ(box.defaultButton, 1);
    EXPECT_EQ(box.answer, 2);
}

TEST(ScriptedResponder, AnswersCancelOnAYesNoCancelBox)
{
    ScriptedResponder user;
    user.answer(3);
    EXPECT_EQ(messageBox(QStringLiteral("操作提示"), QStringLiteral("是否保存修改？"), Question, YesNoCancel, 3), 3);
    EXPECT_EQ(user.boxes()[0].defaultButton, 3);
}

TEST(ScriptedResponder, UnscriptedBoxesGetTheirDefaultButton)
{
    struct Case {
        Buttons buttons;
        int defaultButton;
        int expected;
    };
    const Case cases[] = {
        {Ok, 1, 1},
        {YesNo, 2, 2},
        {YesNoCancel, 3, 3},
        {RetryCancel, 1, 1},
        {OkCancel, 5, 1}, // no fifth button: the first is the default
        {YesNo, 0, 1},
    };
    ScriptedResponder user;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << ", default " << c.defaultButton);
        EXPECT_EQ(messageBox(QStringLiteral("t"), QStringLiteral("x"), Information, c.buttons, c.defaultButton), c.expected);
        EXPECT_EQ(user.boxes().last().defaultButton, c.expected);
    }
}

TEST(ScriptedResponder, AnswersGoToTheBoxesInOrderAndAnAnswerWithoutAButtonIsNotGiven)
{
    ScriptedResponder user;
    user.answer(2).answer(3).answer(1);
    EXPECT_EQ(messageBox(QStringLiteral("a"), QStringLiteral("1"), Question, OkCancel), 2);
    EXPECT_EQ(messageBox(QStringLiteral("b"), QStringLiteral("2"), Question, YesNo, 2), 2); // 3 fits no button
    EXPECT_EQ(user.pendingAnswers(), 1);
    EXPECT_EQ(messageBox(QStringLiteral("c"), QStringLiteral("3"), Question, YesNo, 2), 1);
    EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST(ScriptedResponder, RestoresTheServiceItReplaced)
{
    DialogService *before = &dialogService();
    {
        ScriptedResponder outer;
        outer.answer(2);
        {
            ScriptedResponder inner;
            EXPECT_EQ(&dialogService(), &inner);
            messageBox(QStringLiteral("inner"), QString(), Question, YesNo);
            EXPECT_EQ(inner.boxes().size(), 1);
        }
        EXPECT_EQ(&dialogService(), &outer);
        EXPECT_EQ(messageBox(QStringLiteral("outer"), QString(), Question, YesNo), 2);
    }
    EXPECT_EQ(&dialogService(), before);
}

TEST(ScriptedResponder, AnswersTheSaveDialogOrCancelsIt)
{
    ScriptedResponder user;
    user.answerSave(QStringLiteral("/tmp/receipts.xls")).answerSave(QString());

    EXPECT_EQ(saveFileName(QStringLiteral("导出"), QStringLiteral("/tmp"), QStringLiteral("Excel (*.xls)"), QStringLiteral("xls")),
              QStringLiteral("/tmp/receipts.xls"));
    EXPECT_TRUE(saveFileName(QStringLiteral("导出")).isEmpty()); // scripted cancel
    EXPECT_TRUE(saveFileName(QStringLiteral("导出")).isEmpty()); // nothing scripted: cancelled

    ASSERT_EQ(user.saveRequests().size(), 3);
    const SaveRequest &first = user.saveRequests()[0];
    EXPECT_EQ(first.title, QStringLiteral("导出"));
    EXPECT_EQ(first.directory, QStringLiteral("/tmp"));
    EXPECT_EQ(first.filter, QStringLiteral("Excel (*.xls)"));
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("xls"));
}

// A failure of the link is told once for what the user did, by the first box that carries it,
// whichever window shows it and in whatever words it puts before the reason: a window that shows
// a database failure without asking anything cannot show it twice.
TEST(LinkFailureBoxes, OnlyTheFirstBoxCarryingAFailureTheActionMetIsShown)
{
    using namespace platform::db;
    const auto endAction = [] { QCoreApplication::processEvents(); };
    endAction();
    const QString lost = QStringLiteral("08S01"), refused = QStringLiteral("08001");
    // As the transaction words them: the reason, then the engine's own words.
    const auto worded = [](const QString &state) { return linkFailureReason(state) + QStringLiteral("engine's words"); };
    struct Step {
        const char *what;
        QString meets;  // a failure the transaction meets just before the box, if any
        QString text;
        Buttons buttons;
        int defaultButton;
        bool shown;
        int answer;
    };
    const Step steps[] = {
        {"the first, in a window's words", lost, QStringLiteral("更新收费单据出错：") + worded(lost), Ok, 1, true, 1},
        {"the same failure in another window's words", {}, QStringLiteral("数据库操作出错（-1）：\n") + worded(lost), Ok, 1, false, 1},
        {"the next statement's failure to connect again, bare", refused, worded(refused), Ok, 1, false, 1},
        {"a question about it answers as its default", {}, worded(lost) + QStringLiteral("要重试吗？"), YesNo, 2, false, 2},
        {"a box about anything else", {}, QStringLiteral("这已是最后一页！"), Ok, 1, true, 1},
        {"words of a failure this action did not meet", {}, worded(QStringLiteral("HYT01")), Ok, 1, true, 1},
    };
    ScriptedResponder user;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = user.boxes().size();
        if (!step.meets.isEmpty())
            noteLinkFailure(step.meets);
        EXPECT_EQ(messageBox(QStringLiteral("错误提示"), step.text, StopSign, step.buttons, step.defaultButton), step.answer);
        EXPECT_EQ(user.boxes().size() - before, step.shown ? 1 : 0);
    }
    // The program waits for the user again: the next action tells its own failure.
    endAction();
    noteLinkFailure(refused);
    EXPECT_EQ(messageBox(QStringLiteral("错误提示"), worded(refused), StopSign), 1);
    EXPECT_EQ(messageBox(QStringLiteral("错误提示"), worded(refused), StopSign), 1);
    ASSERT_EQ(user.boxes().size(), 4);
    EXPECT_EQ(user.boxes().last().text, worded(refused));
    // A silent server's words name the seconds waited: a second box about it is known all the same.
    endAction();
    noteLinkFailure(QStringLiteral("HYT01"));
    const QString silent = linkFailureReason(QStringLiteral("HYT01"), 60) + QStringLiteral("engine's words");
    EXPECT_EQ(messageBox(QStringLiteral("错误提示"), QStringLiteral("更新收费单据出错：") + silent, StopSign), 1);
    EXPECT_EQ(messageBox(QStringLiteral("错误提示"), silent, StopSign), 1);
    EXPECT_EQ(user.boxes().size(), 5);
    endAction();
}

// What the user does right after closing a box is the next action, however soon it comes: the
// action that showed the box is over as soon as the program waits again, so that the next press
// tries the server again and tells what it meets.
TEST(LinkFailureBoxes, TheActionIsOverOnceTheProgramWaitsAfterItsBox)
{
    using namespace platform::db;
    QCoreApplication::processEvents();
    ScriptedResponder user;
    // The box stays up a while, its own loop running as a real one's does.
    user.onBox = [](const MessageRequest &) {
        QEventLoop reading;
        QTimer::singleShot(80, &reading, &QEventLoop::quit);
        reading.exec();
    };
    const QString lost = QStringLiteral("08S01");
    noteLinkFailure(lost);
    messageBox(QStringLiteral("错误提示"), linkFailureReason(lost) + QStringLiteral("engine's words"), StopSign);
    EXPECT_TRUE(linkFailedInThisAction()) << "the action goes on after its box";
    // One pass of the loop at the action's level: the program waits for the user.
    QCoreApplication::processEvents();
    EXPECT_FALSE(linkFailedInThisAction());
}

TEST(ResponseWindows, TheScriptActsOnTheOpenedWindowAndItsReturnValueReachesTheOpener)
{
    ScriptedResponder user;
    QStringList log;
    user.respond([&](QDialog &dialog) {
        auto &w = dynamic_cast<AskName &>(dialog);
        // The window is open: its open event and what that posted have run.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(log, (QStringList{QStringLiteral("open"), QStringLiteral("ue_opened")}));
        w.sle_user->setText(QStringLiteral("0001"));
        w.cb_ok->click();
        return QVariant();
    });

    EXPECT_EQ(openResponse<AskName>(&log), QVariant(QStringLiteral("0001")));
    EXPECT_EQ(log.last(), QStringLiteral("close"));
    ASSERT_EQ(user.responses().size(), 1);
    EXPECT_EQ(user.responses()[0].name, QStringLiteral("w_askname"));
    EXPECT_EQ(user.responses()[0].title, QStringLiteral("系统登录"));
}

TEST(ResponseWindows, TheScriptMayDecideTheValueItself)
{
    ScriptedResponder user;
    user.respond([](QDialog &) { return QVariant(42); });
    AskName w;
    EXPECT_EQ(openResponse(&w), QVariant(42));
    EXPECT_FALSE(w.isVisible());
}

TEST(ResponseWindows, AWindowClosedWithoutAValueReturnsNothing)
{
    ScriptedResponder user;
    user.respond([](QDialog &dialog) {
        dialog.reject();
        return QVariant();
    });
    EXPECT_FALSE(openResponse<AskName>().isValid());
    EXPECT_FALSE(openResponse<AskName>().isValid()); // no script: the window just closes
}

TEST(ResponseWindows, CloseQueryCanRefuseCloseWithReturn)
{
    AskName w;
    w.show();
    w.refuse = true;
    EXPECT_FALSE(w.closeWithReturn(QStringLiteral("kept")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.returnValue().isValid());
    w.reject();
    EXPECT_TRUE(w.isVisible()); // every way out asks

    w.refuse = false;
    EXPECT_TRUE(w.closeWithReturn(QStringLiteral("0002")));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.returnValue(), QVariant(QStringLiteral("0002")));
}

TEST(ResponseWindows, APlainDialogReturnsItsResultCode)
{
    ScriptedResponder user;
    user.respond([](QDialog &dialog) {
        dialog.accept();
        return QVariant();
    });
    QDialog dialog;
    EXPECT_EQ(openResponse(&dialog), QVariant(int(QDialog::Accepted)));
}

// The real box is built from the same request; checked here without showing it.
TEST(RealMessageBox, ShowsTheRequestedButtonsAndNumbersThemInOrder)
{
    struct Case {
        Buttons buttons;
        QList<QMessageBox::StandardButton> shown;
    };
    const Case cases[] = {
        {Ok, {QMessageBox::Ok}},
        {OkCancel, {QMessageBox::Ok, QMessageBox::Cancel}},
        {YesNo, {QMessageBox::Yes, QMessageBox::No}},
        {YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
        {RetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons);
        const int count = int(c.shown.size());
        auto box = makeMessageBox({QStringLiteral("操作提示"), QStringLiteral("a < b"), Question, c.buttons, count});
        EXPECT_EQ(box->windowTitle(), QStringLiteral("操作提示"));
        EXPECT_EQ(box->text(), QStringLiteral("a < b"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->buttons().size(), count);
        EXPECT_EQ(box->defaultButton(), box->button(c.shown.last()));
        EXPECT_EQ(box->escapeButton(), box->button(c.shown.last()));
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(box->button(c.shown[i]), nullptr);
            EXPECT_EQ(buttonNumber(c.buttons, c.shown[i]), i + 1);
        }
        EXPECT_EQ(buttonNumber(c.buttons, QMessageBox::NoButton), count);
    }
}

// A box shows its text as given; a screen reader reads the spoken text in its place when there is
// one (the receipt a question is about), else the text.
TEST(RealMessageBox, AScreenReaderReadsTheSpokenTextWhereOneIsGiven)
{
    QAccessible::setActive(true);
    const QString text = QStringLiteral("您确定要对当前收据进行作废处理吗？");
    for (const QString &spoken : {QString(), text + QStringLiteral(" 业务流水号 202612160000")}) {
        SCOPED_TRACE(spoken.toStdString());
        MessageRequest request{QStringLiteral("操作提示"), text, Question, YesNo, 1};
        request.spoken = spoken;
        auto box = makeMessageBox(request);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), spoken.isEmpty() ? text : spoken);
    }
    QAccessible::setActive(false);
}

TEST(RealMessageBox, MapsTheIcons)
{
    const std::pair<Icon, QMessageBox::Icon> cases[] = {
        {Information, QMessageBox::Information},
        {Question, QMessageBox::Question},
        {Exclamation, QMessageBox::Warning},
        {StopSign, QMessageBox::Critical},
        {NoIcon, QMessageBox::NoIcon},
    };
    for (const auto &[icon, qt] : cases)
        EXPECT_EQ(makeMessageBox({QString(), QString(), icon, Ok, 1})->icon(), qt) << icon;
}
