#include "controls/uo_picbutton2.h"

#include "controls_test_support.h"
#include "platform/win/capture.h"
#include "platform/win/messages.h"

#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace platform::win;

namespace {

// The control as a holder scripts it: it counts its clicks and what its catch-all answered.
class Probe : public uo_picbutton2 {
public:
    Probe()
    {
        // 302 x 248 layout units, the design size, at 96 dpi.
        resize(66, 62);
        is_picnormal = QStringLiteral("n.bmp");
        is_picmouseover = QStringLiteral("h.bmp");
        is_picclickdown = QStringLiteral("p.bmp");
        is_picdisabled = QStringLiteral("d.bmp");
    }

    int clicks = 0;
    QList<long> otherResults;

    void clicked() override { ++clicks; }
    long other(const Message &message) override
    {
        const long result = uo_picbutton2::other(message);
        otherResults.append(result);
        return result;
    }
};

enum Kind { Move, Down, Up, Taken, RunQueued };

struct Step {
    Kind kind;
    quint32 flags;
    int x;
    int y;
    // Expected afterwards; clicks count those that have run.
    const char *picture;
    int state;
    bool captured;
    int clicks;
};

struct Sequence {
    const char *name;
    bool enabledLook;
    std::vector<Step> steps;
};

} // namespace

TEST(PictureButton, StatesFollowThePointerAndTheLeftButton)
{
    const Sequence sequences[] = {
        {"hover, stay inside, leave", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Move, 0, 200, 100, "h.bmp", 1, true, 0},
          {Move, 0, 303, 10, "n.bmp", 0, false, 0}}},
        {"click inside: hover again, one click once the click runs", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Up, 0, 10, 10, "h.bmp", 1, true, 0},
          {RunQueued, 0, 0, 0, "h.bmp", 1, true, 1}}},
        {"press, drag out, drag back in, release inside", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Move, 1, 400, 10, "n.bmp", 0, false, 0},
          {Move, 1, 10, 10, "p.bmp", 1, true, 0}, // back in with the button held: pressed look, hover state
          {Up, 0, 10, 10, "h.bmp", 1, true, 0},
          {RunQueued, 0, 0, 0, "h.bmp", 1, true, 1}}},
        {"release outside while holding the capture still clicks", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Up, 0, -1, 10, "n.bmp", 0, false, 0},
          {RunQueued, 0, 0, 0, "n.bmp", 0, false, 1}}},
        {"right and bottom edges are inside, -1 is outside", true,
         {{Move, 0, 302, 248, "h.bmp", 1, true, 0},
          {Move, 0, 302, 248, "h.bmp", 1, true, 0},
          {Move, 0, 302, 249, "n.bmp", 0, false, 0},
          {Move, 0, 0, 0, "h.bmp", 1, true, 0},
          {Move, 0, 0, -1, "n.bmp", 0, false, 0}}},
        {"coming over with only the left button held looks pressed", true,
         {{Move, 1, 10, 10, "p.bmp", 1, true, 0},
          {Up, 0, 10, 10, "h.bmp", 1, true, 0},
          {RunQueued, 0, 0, 0, "h.bmp", 1, true, 1}}},
        {"left button with Shift or Ctrl looks like hover", true,
         {{Move, 5, 10, 10, "h.bmp", 1, true, 0},
          {Move, 0, -5, 10, "n.bmp", 0, false, 0},
          {Move, 9, 10, 10, "h.bmp", 1, true, 0}}},
        {"another window takes the capture while hovering", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Taken, 0, 0, 0, "n.bmp", 0, false, 0},
          {Move, 0, 10, 10, "h.bmp", 1, true, 0}}},
        {"another window takes the capture while pressed: no click", true,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Taken, 0, 0, 0, "n.bmp", 0, false, 0},
          {RunQueued, 0, 0, 0, "n.bmp", 0, false, 0}}},
        {"switched-off look: hover and press as usual, a move off shows the disabled picture", false,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Move, 0, 310, 10, "d.bmp", 0, false, 0},
          {Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Up, 0, 10, 10, "h.bmp", 1, true, 0},
          {RunQueued, 0, 0, 0, "h.bmp", 1, true, 1}}},
        {"switched-off look: a release outside and a lost capture show the normal picture", false,
         {{Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Down, 1, 10, 10, "p.bmp", 2, true, 0},
          {Up, 0, 10, 300, "n.bmp", 0, false, 0},
          {Move, 0, 10, 10, "h.bmp", 1, true, 0},
          {Taken, 0, 0, 0, "n.bmp", 0, false, 0},
          {RunQueued, 0, 0, 0, "n.bmp", 0, false, 1}}},
    };

    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ControlsFixture fixture;
        Probe picture;
        QWidget other;
        picture.b_enabled = sequence.enabledLook;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step &step = sequence.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            switch (step.kind) {
            case Move:
                EXPECT_EQ(picture.mousemove(step.flags, step.x, step.y), 1);
                break;
            case Down:
                EXPECT_EQ(picture.lbuttondown(step.flags, step.x, step.y), 1);
                break;
            case Up:
                EXPECT_EQ(picture.lbuttonup(step.flags, step.x, step.y), 1);
                break;
            case Taken:
                setCapture(&other);
                break;
            case RunQueued:
                runQueued();
                break;
            }
            EXPECT_EQ(picture.pictureName(), QString::fromLatin1(step.picture));
            EXPECT_EQ(picture.in_state, step.state);
            EXPECT_EQ(picture.ib_mousecaptured, step.captured);
            EXPECT_EQ(captureWindow() == &picture, step.captured);
            EXPECT_EQ(picture.clicks, step.clicks);
        }
    }
}

TEST(PictureButton, ItsOwnReleaseOfTheCaptureChangesNothing)
{
    ControlsFixture fixture;
    Probe picture;
    QWidget other;

    picture.mousemove(0, 10, 10);
    picture.lbuttondown(1, 10, 10); // lets go of the capture and takes it again
    picture.mousemove(1, 500, 10);  // lets go for good
    EXPECT_EQ(picture.otherResults, (QList<long>{0, 0}));
    EXPECT_EQ(picture.in_state, 0);

    picture.mousemove(0, 10, 10);
    setCapture(&other);
    EXPECT_EQ(picture.otherResults, (QList<long>{0, 0, 1}));

    // Any other message is not the control's business.
    EXPECT_EQ(picture.other({&picture, message::User + 5, 0, 0}), 0);
}

TEST(PictureButton, NothingChangesBeforeTheFirstMouseEvent)
{
    ControlsFixture fixture;
    uo_picbutton2 picture;
    EXPECT_EQ(picture.in_state, 0);
    EXPECT_FALSE(picture.ib_mousecaptured);
    EXPECT_TRUE(picture.b_enabled);
    EXPECT_TRUE(picture.pictureName().isEmpty());
    EXPECT_EQ(picture.size(), QSize(66, 62)); // 302 x 248 layout units
    EXPECT_EQ(picture.unitWidth(), 302);
    EXPECT_EQ(picture.unitHeight(), 248);

    picture.is_picnormal = QStringLiteral("n.bmp");
    picture.setPictureName(QStringLiteral("first.bmp")); // the holder's choice stays
    picture.b_enabled = false;
    EXPECT_EQ(picture.pictureName(), QStringLiteral("first.bmp"));
}

TEST(PictureButton, AClickPostedForAControlThatIsGoneNeverRuns)
{
    ControlsFixture fixture;
    int clicks = 0;
    struct Counting : uo_picbutton2 {
        int *count;
        explicit Counting(int *c) : count(c) {}
        void clicked() override { ++*count; }
    };
    auto *picture = new Counting(&clicks);
    picture->lbuttondown(1, 1, 1);
    picture->lbuttonup(0, 1, 1);
    delete picture;
    runQueued();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(captureWindow(), nullptr);
}
