/*
 * Drives a window that needs no display and checks what a program's window procedure receives from
 * it. The fixture registers a RecordingProcedure and creates the window, which sends its first
 * messages at once. Keys, buttons and cursor moves are queued instead, and reach the procedure
 * only when drain takes them out and dispatches them. Creation, update and destroy deliver their
 * messages directly, so those tests read the record without draining.
 */
#include "platform/headless/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records every message it is sent; WM_DESTROY posts the quit message as a program does.
class RecordingProcedure : public WindowProcedure {
public:
    explicit RecordingProcedure(Window& window) : window(window) {}
    long handleMessage(unsigned message, unsigned long wParam, long lParam) override {
        // Recording comes before the reaction, so the list holds WM_DESTROY as well.
        received.push_back({message, wParam, lParam});
        if (message == WM_DESTROY) {
            window.postQuitMessage(3);
        }
        return 0;
    }
    Window& window;
    std::vector<WindowMessage> received;
};

class HeadlessWindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // The class has to be registered first, because create already sends messages to its
        // procedure.
        ASSERT_TRUE(window.registerClass({"test", &procedure}));
        ASSERT_TRUE(window.create("a window", 0, 0, 64, 48));
    }
    std::vector<unsigned> drain() {
        std::vector<unsigned> taken;
        WindowMessage message;
        // peekMessage ends the loop on an empty queue before getMessage is asked for a message. A
        // quit message ends it too, as getMessage then returns false, and is not added to the
        // list.
        while (window.peekMessage() && window.getMessage(message)) {
            taken.push_back(message.message);
            window.dispatchMessage(message);
        }
        return taken;
    }

    // Members are built in declaration order, so the window is complete when the procedure takes
    // its reference.
    HeadlessWindow window{64, 48};
    RecordingProcedure procedure{window};
};

TEST_F(HeadlessWindowMessages, CreationSendsCreateThenTheClientSize) {
    ASSERT_EQ(procedure.received.size(), 2u);
    EXPECT_EQ(procedure.received[0].message, WM_CREATE);
    EXPECT_EQ(procedure.received[1].message, WM_SIZE);
    // The client size is packed into one value, width in the low word and height in the high word:
    // 48 × 65536 + 64.
    EXPECT_EQ(lowWord(procedure.received[1].lParam), 64);
    EXPECT_EQ(highWord(procedure.received[1].lParam), 48);
    EXPECT_EQ(window.title(), "a window");
    EXPECT_FALSE(window.create("again", 0, 0, 1, 1)) << "there is one window";
}

TEST_F(HeadlessWindowMessages, TheQuitMessageComesOnlyOnceTheQueueIsEmpty) {
    window.keyDown('A');
    // Posted between the two key events, yet delivered after both: the quit request does not hold
    // a place in the queue.
    window.postQuitMessage(0);
    window.keyUp('A');
    WindowMessage message;
    ASSERT_TRUE(window.peekMessage());
    EXPECT_TRUE(window.getMessage(message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, static_cast<unsigned long>('A'));
    EXPECT_TRUE(window.getMessage(message));
    EXPECT_EQ(message.message, WM_KEYUP);
    ASSERT_TRUE(window.peekMessage());
    // The false result marks the quit message, but the message is still filled in.
    EXPECT_FALSE(window.getMessage(message));
    EXPECT_EQ(message.message, WM_QUIT);
}

TEST_F(HeadlessWindowMessages, ADestroyedWindowGetsNothingMore) {
    window.keyDown('A');
    window.postMessage(WM_PAINT);
    window.destroy();
    EXPECT_EQ(procedure.received.back().message, WM_DESTROY);
    // The key and paint messages queued above are dropped, not delivered late.
    EXPECT_EQ(window.queuedMessages(), 0u);
    EXPECT_TRUE(window.quitPosted());
    EXPECT_EQ(window.quitCode(), 3);
    const std::size_t seen = procedure.received.size();
    window.keyDown('B');
    window.sendMessage(WM_PAINT, 0, 0);
    window.destroy();
    EXPECT_EQ(procedure.received.size(), seen);
    // The quit request is still pending here, but drain does not list it.
    EXPECT_TRUE(drain().empty());
}

TEST_F(HeadlessWindowMessages, MovingTheCursorOfAVisibleWindowIsReported) {
    window.setCursorPos(10, 10);
    EXPECT_EQ(window.queuedMessages(), 0u) << "a hidden window hears nothing";
    window.show(true);
    window.setCursorPos(32, 24);
    // Setting the same position again reports nothing, so one message is expected for the two
    // calls.
    window.setCursorPos(32, 24);
    ASSERT_EQ(drain(), std::vector<unsigned>{WM_MOUSEMOVE});
    EXPECT_EQ(lowWord(procedure.received.back().lParam), 32);
    EXPECT_EQ(highWord(procedure.received.back().lParam), 24);
}

TEST_F(HeadlessWindowMessages, ButtonMessagesCarryTheStateAfterTheEvent) {
    // Key 0x10 is Shift. It is held through the first three button events and released before the
    // last, whose state is therefore 0. A released button is already missing from its own message:
    // letting go of the left one reports only the right one and Shift.
    window.keyDown(0x10);
    window.pressButton(MouseButton::Left, true);
    window.pressButton(MouseButton::Right, true);
    window.pressButton(MouseButton::Left, false);
    window.keyUp(0x10);
    window.pressButton(MouseButton::Right, false);
    drain();
    std::vector<unsigned long> states;
    for (const WindowMessage& message : procedure.received) {
        // The range takes in the left and right button messages and leaves out the key messages,
        // which are recorded too.
        if (message.message >= WM_LBUTTONDOWN && message.message <= WM_RBUTTONUP) {
            states.push_back(message.wParam);
        }
    }
    EXPECT_EQ(states,
              (std::vector<unsigned long>{MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_RBUTTON | MK_SHIFT,
                                          MK_RBUTTON | MK_SHIFT, 0}));
}

TEST_F(HeadlessWindowMessages, UpdatePaintsOnceAfterTheWindowIsShown) {
    window.update();
    window.show(true);
    window.update();
    window.update();
    int paints = 0;
    for (const WindowMessage& message : procedure.received) {
        paints += message.message == WM_PAINT ? 1 : 0;
    }
    // Three updates give one paint: none while the window is hidden, one after it is shown, and
    // none when nothing new needs painting.
    EXPECT_EQ(paints, 1);
}

TEST(HeadlessWindowFailures, EachStepOfCreationCanFail) {
    HeadlessFailures failures;
    failures.pixelFormat = true;
    HeadlessWindow window(8, 8, failures);
    EXPECT_EQ(window.choosePixelFormat({}), 0);
    // Clearing the flags first lets the second window pass the pixel format steps and fail only at
    // the context.
    failures = {};
    failures.context = true;
    HeadlessWindow noContext(8, 8, failures);
    EXPECT_EQ(noContext.choosePixelFormat({}), 1);
    EXPECT_TRUE(noContext.setPixelFormat(1));
    EXPECT_FALSE(noContext.createContext());
    HeadlessWindow working(8, 8);
    EXPECT_TRUE(working.createContext());
    EXPECT_TRUE(working.makeCurrent());
    EXPECT_EQ(working.context().width(), 8);
}

} // namespace
