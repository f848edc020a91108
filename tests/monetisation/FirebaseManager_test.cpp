/*
 * Opens two scenes in turn, each with its own FirebaseManager, for each of three dependency
 * states, and compares the SDK calls recorded over both with one expected list.
 */
#include <gtest/gtest.h>

#include "MonetisationHarness.h"
#include "monetisation/FirebaseManager.h"
#include "platform/core/Log.h"

namespace monetisation {
namespace {

using test::Harness;
using test::objectWith;

TEST(FirebaseManagerTest, TheLoginEventIsLoggedOncePerRunOnlyWhenDependenciesAreAvailable) {
    for (const auto status : {engine::DependencyStatus::Available, engine::DependencyStatus::UnavailableMissing,
                              engine::DependencyStatus::UnavailableUpdateRequired}) {
        Harness harness;
        // Has to be set before the scene opens, or the manager could check the default state
        // first.
        harness.services().analytics().setDependencyStatus(status);
        engine::LogCapture log;
        ASSERT_FALSE(harness.open("[" + objectWith("Firebase", "FirebaseManager") + "]"));
        harness.step(5);
        // A later scene brings its own copy: it destroys itself before checking.
        ASSERT_FALSE(harness.open("[" + objectWith("Firebase", "FirebaseManager") + "]", "Next"));
        harness.step(5);
        const bool available = status == engine::DependencyStatus::Available;
        // One check for two scenes: the second copy must leave no call of its own.
        std::vector<std::string> expected = {"Analytics.checkAndFixDependencies()"};
        if (available) expected.push_back("Analytics.logEvent(login)");
        EXPECT_EQ(harness.sdk().texts(), expected);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(FirebaseManager::instance);
    }
}

}  // namespace
}  // namespace monetisation
