/*
 * Checks whom a PartInterface tells when it is destroyed, and in which order. Three recording
 * listeners write their tags into one shared log, and a listener may take itself or another off
 * the list during the call. The log is then compared with the order the case expects.
 */
#include "UiTestSupport.h"
#include "controls/PartInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** Records when it is told, and may take a listener off the list while it is told, as a dialog
    that closes its window does. */
struct RecordingCloser : ClosingListener
{
    void interfaceClosing() override
    {
        // The tag is logged before the removal, so a listener that removes itself still appears in
        // the log.
        told.push_back (tag);
        if (removeOnTell >= 0)
            interface->removeClosingListener (removeOnTell);
    }

    int tag = 0;
    std::vector<int>& told;
    PartInterface* interface = nullptr;
    // The registration id to remove while being told; a negative value removes nothing.
    int removeOnTell = -1;

    RecordingCloser (int t, std::vector<int>& log) : tag (t), told (log) {}
};

TEST (ClosingListeners, AreToldOnceInOrderAndNeverAfterTheyLeft)
{
    struct Case
    {
        const char* what;
        std::vector<int> removedBefore; // listeners (by tag) unregistered beforehand
        // Pairs use tags, since registration ids exist only once the listeners are added. With {
        // 0, 2 }, listener 0 removes 2 before its turn, so the log reads 0, 1; with { 2, 0 },
        // listener 0 was told already and the log stays complete.
        std::vector<std::pair<int, int>> removesWhenTold; // (tag told, tag it removes)
        std::vector<int> expected;
    };
    const std::vector<Case> cases {
        { "all told in registration order", {}, {}, { 0, 1, 2 } },
        { "one removed beforehand", { 1 }, {}, { 0, 2 } },
        { "one removes itself", {}, { { 1, 1 } }, { 0, 1, 2 } },
        { "one removes a later one", {}, { { 0, 2 } }, { 0, 1 } },
        { "one removes an earlier one", {}, { { 2, 0 } }, { 0, 1, 2 } }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> told;
        std::vector<std::unique_ptr<RecordingCloser>> closers;
        std::vector<int> ids;
        // Declared after the listeners and the log, so it is destroyed before them even if the
        // test leaves early.
        auto looks = std::make_unique<PartInterface>();

        for (int tag = 0; tag < 3; ++tag)
        {
            closers.push_back (std::make_unique<RecordingCloser> (tag, told));
            closers.back()->interface = looks.get();
            ids.push_back (looks->addClosingListener (closers.back().get()));
        }
        for (const auto tag : c.removedBefore)
            looks->removeClosingListener (ids[(size_t) tag]);
        for (const auto& [tag, removes] : c.removesWhenTold)
            closers[(size_t) tag]->removeOnTell = ids[(size_t) removes];

        // Destroying the interface is what triggers the calls; the listeners are still alive at
        // this point.
        looks.reset();
        EXPECT_EQ (told, c.expected);
    }
}
} // namespace
