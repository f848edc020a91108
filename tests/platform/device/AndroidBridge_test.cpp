/*
 * Drives the bridge the way a share screen would, then compares its record of calls with a
 * hand-written list. Class handles and object handles come from one bridge and write into the same
 * record, so the order of statements in a test decides the order of entries. Values read from
 * static fields are passed on as arguments, and a handle that holds no object must leave the
 * record untouched.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/device/AndroidBridge.h"

namespace engine {
namespace {

using Kind = AndroidCallKind;

TEST(AndroidBridgeTest, ShareSequenceIsRecordedExactly) {
    AndroidBridge bridge;
    JavaClass intentClass = bridge.findClass("android.content.Intent");
    JavaObject intent = intentClass.newObject();
    intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
    intent.call("setType", "text/plain");
    intent.call("putExtra", intentClass.getStatic("EXTRA_SUBJECT"), "Race");
    intent.call("putExtra", intentClass.getStatic("EXTRA_TEXT"), std::string("I won! https://x.y/z"));
    JavaClass unity = bridge.findClass("com.unity3d.player.UnityPlayer");
    JavaObject activity = unity.getStaticObject("currentActivity");
    JavaObject chooser = intentClass.callStaticObject("createChooser", intent, "Share via");
    activity.call("startActivity", chooser);

    const std::string intentName = "android.content.Intent";
    // Arguments are evaluated before the call that takes them, so a GetStatic entry stands ahead
    // of its Call. The number is the object's id: 1 is the activity, 2 the intent and 3 the
    // chooser, while static reads and static calls carry 0. An object passed as an argument is
    // written as object# and its id.
    const std::vector<AndroidCall> expected{
        {Kind::NewObject, intentName, 2, "<init>", {}},
        {Kind::GetStatic, intentName, 0, "ACTION_SEND", {}},
        {Kind::Call, intentName, 2, "setAction", {"android.intent.action.SEND"}},
        {Kind::Call, intentName, 2, "setType", {"text/plain"}},
        {Kind::GetStatic, intentName, 0, "EXTRA_SUBJECT", {}},
        {Kind::Call, intentName, 2, "putExtra", {"android.intent.extra.SUBJECT", "Race"}},
        {Kind::GetStatic, intentName, 0, "EXTRA_TEXT", {}},
        {Kind::Call, intentName, 2, "putExtra", {"android.intent.extra.TEXT", "I won! https://x.y/z"}},
        {Kind::GetStatic, "com.unity3d.player.UnityPlayer", 0, "currentActivity", {}},
        {Kind::CallStatic, intentName, 0, "createChooser", {"object#2", "Share via"}},
        {Kind::Call, "android.app.Activity", 1, "startActivity", {"object#3"}},
    };
    EXPECT_EQ(bridge.calls(), expected);
    EXPECT_EQ(activity.id(), 1);
    // Read after the list was compared, since this read would add another entry.
    EXPECT_EQ(unity.getStaticObject("currentActivity").id(), 1);  // the same activity each time
}

TEST(AndroidBridgeTest, ValuesAndUnknownFields) {
    AndroidBridge bridge;
    JavaClass intentClass = bridge.findClass("android.content.Intent");
    const JavaValue unknown = intentClass.getStatic("EXTRA_NOTHING");
    EXPECT_EQ(unknown.kind(), JavaValue::Kind::Symbol);
    // A field with no definition yields a symbol spelled as class, dot, field, and that text is
    // what a later call records as its argument.
    EXPECT_EQ(unknown.text(), "android.content.Intent.EXTRA_NOTHING");
    EXPECT_EQ(intentClass.getStatic("FLAG_ACTIVITY_NEW_TASK").asInt(), 0x10000000);
    bridge.defineStatic("a.B", "NAME", "value");
    EXPECT_EQ(bridge.findClass("a.B").getStatic("NAME").text(), "value");

    JavaObject intent = intentClass.newObject("uri", 7);
    intent.call("putExtra", "flag", true);
    intent.call("setFlags", unknown, JavaValue());
    // Three static reads, the constructor and two calls make six; looking up a class and defining
    // a static add nothing. The constructor is therefore at index 3.
    ASSERT_EQ(bridge.calls().size(), 6u);
    EXPECT_EQ(bridge.calls()[3].arguments, (std::vector<std::string>{"uri", "7"}));
    EXPECT_EQ(bridge.calls()[4].arguments, (std::vector<std::string>{"flag", "true"}));
    EXPECT_EQ(bridge.calls()[5].arguments,
              (std::vector<std::string>{"android.content.Intent.EXTRA_NOTHING", "null"}));
    bridge.clear();
    EXPECT_TRUE(bridge.calls().empty());
    intent.call("setType", "text/plain");  // handles outlive clear()
    EXPECT_EQ(bridge.calls().size(), 1u);
}

TEST(AndroidBridgeTest, CallOnANullObjectIsRefusedAndNotRecorded) {
    AndroidBridge bridge;
    LogCapture log;
    // The field holds text, not an object, so wrapping it gives an invalid handle.
    JavaObject none = bridge.object(bridge.findClass("android.content.Intent").getStatic("ACTION_SEND"));
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(none.call("startActivity").isNull());
    EXPECT_FALSE(none.callObject("getIntent").valid());
    EXPECT_EQ(bridge.calls().size(), 1u);  // only the field read
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace engine
