/*
 * Checks the order in which MessageQueue hands out posted messages and the quit request. Ordinary
 * messages come first in, first out, and a quit is held apart until they are gone. The result of
 * take is false just for the quit message, as in a Windows message loop.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageQueue, MessagesComeInOrderAndTheQuitMessageOnlyOnceTheyAreTaken) {
    MessageQueue queue;
    WindowMessage message;
    EXPECT_FALSE(queue.pending());
    EXPECT_TRUE(queue.take(message)) << "nothing waiting: an empty message";
    EXPECT_EQ(message.message, 0u);

    queue.post(WM_KEYDOWN, 0x26, 0);
    queue.postQuit(4);
    queue.post(WM_KEYUP, 0x26, 7);
    EXPECT_TRUE(queue.quitPosted());
    // The quit counts for pending but not for size, so two messages are reported here although
    // three posts were made.
    EXPECT_EQ(queue.size(), 2u);
    ASSERT_TRUE(queue.take(message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, 0x26u);
    ASSERT_TRUE(queue.take(message));
    EXPECT_EQ(message.message, WM_KEYUP);
    EXPECT_EQ(message.lParam, 7);

    EXPECT_TRUE(queue.pending()) << "the quit message waits";
    EXPECT_FALSE(queue.take(message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 4u);
    EXPECT_EQ(queue.exitCode(), 4);
}

TEST(MessageQueue, ClearDropsTheMessagesButNotAPostedQuit) {
    MessageQueue queue;
    queue.post(WM_PAINT, 0, 0);
    queue.postQuit(0);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    WindowMessage message;
    EXPECT_FALSE(queue.take(message));
    EXPECT_EQ(message.message, WM_QUIT);
}

} // namespace
