// Who may use a module's link when: one table of the users against what holds
// the link now, and the update chain's hand-over across the module's reboot.
#include "threads/LinkOwner.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using User = LinkOwner::User;

// What holds the link before the request.
enum class Before { Free, StatusRead, Pass, Chain, ReconnectWait };

const char* Name(Before b)
{
    switch (b) {
    case Before::Free: return "free";
    case Before::StatusRead: return "status read";
    case Before::Pass: return "pass";
    case Before::Chain: return "chain";
    case Before::ReconnectWait: return "reconnect wait";
    }
    return "?";
}

struct Holding
{
    LinkOwner owner{nullptr};
    LinkOwner::Lease held;
    LinkOwner::Lease chain;
    int interrupts = 0;

    explicit Holding(Before before)
    {
        switch (before) {
        case Before::Free: break;
        case Before::StatusRead: held = owner.ForStatusRead([this] { ++interrupts; }); break;
        case Before::Pass: held = owner.ForDiscoveryPass(); break;
        case Before::Chain: chain = owner.ForUpdateChain(); break;
        case Before::ReconnectWait:
            chain = owner.ForUpdateChain();
            owner.ReleaseForReconnect();
            break;
        }
    }

    LinkOwner::Lease Take(User user)
    {
        switch (user) {
        case User::Action: return owner.ForAction();
        case User::Connecting: return owner.ForConnecting();
        case User::StatusRead: return owner.ForStatusRead([this] { ++interrupts; });
        case User::DiscoveryPass: return owner.ForDiscoveryPass();
        case User::UpdateChain: return owner.ForUpdateChain();
        case User::None: break;
        }
        return {};
    }
};

struct Row
{
    Before before;
    User user;
    bool granted;
    // The refusal's words: the chain's, the pass's, or none to show.
    enum { None, ChainText, PassText } refusal = None;
};

}

TEST(LinkOwner, WhoMayTakeTheLinkWhen)
{
    const Row rows[] = {
        // A free link goes to anyone.
        {Before::Free, User::Action, true},
        {Before::Free, User::Connecting, true},
        {Before::Free, User::StatusRead, true},
        {Before::Free, User::DiscoveryPass, true},
        {Before::Free, User::UpdateChain, true},
        // A status read gives way to every user but another read.
        {Before::StatusRead, User::Action, true},
        {Before::StatusRead, User::Connecting, true},
        {Before::StatusRead, User::StatusRead, false},
        {Before::StatusRead, User::DiscoveryPass, true},
        {Before::StatusRead, User::UpdateChain, true},
        // A pass keeps it; the user is told why.
        {Before::Pass, User::Action, false, Row::PassText},
        {Before::Pass, User::Connecting, false, Row::PassText},
        {Before::Pass, User::StatusRead, false},
        {Before::Pass, User::DiscoveryPass, false, Row::PassText},
        {Before::Pass, User::UpdateChain, false, Row::PassText},
        // The chain keeps it from everyone.
        {Before::Chain, User::Action, false, Row::ChainText},
        {Before::Chain, User::Connecting, false, Row::ChainText},
        {Before::Chain, User::StatusRead, false},
        {Before::Chain, User::DiscoveryPass, false, Row::ChainText},
        {Before::Chain, User::UpdateChain, false, Row::ChainText},
        // In its reconnect wait only a pass and a connection may use it.
        {Before::ReconnectWait, User::Action, false, Row::ChainText},
        {Before::ReconnectWait, User::Connecting, true},
        {Before::ReconnectWait, User::StatusRead, false},
        {Before::ReconnectWait, User::DiscoveryPass, true},
        {Before::ReconnectWait, User::UpdateChain, false, Row::ChainText},
    };
    for (const Row& row : rows) {
        Holding s(row.before);
        const LinkOwner::Lease lease = s.Take(row.user);
        SCOPED_TRACE(::testing::Message() << Name(row.before) << " -> user " << static_cast<int>(row.user));
        EXPECT_EQ(static_cast<bool>(lease), row.granted);
        const QString expected = row.refusal == Row::ChainText ? LinkOwner::ChainRefusal()
            : row.refusal == Row::PassText                     ? LinkOwner::PassRefusal()
                                                               : QString();
        EXPECT_EQ(lease.Refusal(), expected);
        // A status read taken over was interrupted first, exactly once.
        const bool tookOverRead = row.before == Before::StatusRead && row.granted;
        EXPECT_EQ(s.interrupts, tookOverRead ? 1 : 0);
    }
}

TEST(LinkOwner, ALeaseHoldsTheLinkForItsScopeOnly)
{
    LinkOwner owner(nullptr);
    {
        const LinkOwner::Lease pass = owner.ForDiscoveryPass();
        ASSERT_TRUE(pass);
        QString reason;
        EXPECT_TRUE(owner.Busy(&reason));
        EXPECT_EQ(reason, LinkOwner::PassRefusal());
    }
    EXPECT_FALSE(owner.Busy());
    EXPECT_TRUE(owner.ForAction());

    // A status read taken back releases nothing when its own lease goes later.
    LinkOwner::Lease read = owner.ForStatusRead([] {});
    ASSERT_TRUE(read);
    const LinkOwner::Lease action = owner.ForAction();
    ASSERT_TRUE(action);
    read.Release();
    EXPECT_FALSE(owner.ForDiscoveryPass()) << "the action still holds the link";
}

TEST(LinkOwner, TheOwnersThreadNestsItsOwnUses)
{
    LinkOwner owner(nullptr);
    const LinkOwner::Lease action = owner.ForAction();
    {
        const LinkOwner::Lease connecting = owner.ForConnecting();
        EXPECT_TRUE(connecting);
    }
    // The nested lease's end leaves the link to the action.
    EXPECT_FALSE(owner.ForDiscoveryPass());
    EXPECT_FALSE(owner.ForStatusRead([] {}));
}

TEST(LinkOwner, TheChainTakesTheLinkBackOnlyWhenNothingElseUsesIt)
{
    LinkOwner owner(nullptr);
    LinkOwner::Lease chain = owner.ForUpdateChain();
    ASSERT_TRUE(chain);
    bool back = false;
    const auto isBack = [&back] { return back; };

    // Before the release: an arrival waits for it and starts the pass then.
    EXPECT_FALSE(owner.ArrivalMayLocate(true));
    EXPECT_TRUE(owner.ReleaseForReconnect());
    EXPECT_TRUE(owner.InReconnectWait());
    EXPECT_TRUE(owner.ArrivalMayLocate(true));
    EXPECT_FALSE(owner.RemovalMayLocate());

    int taken = 0;
    {
        const LinkOwner::Lease pass = owner.ForDiscoveryPass();
        ASSERT_TRUE(pass);
        back = true;
        EXPECT_FALSE(owner.TakeBackAfterReconnect(isBack, [&] { ++taken; })) << "not while the pass uses the link";
    }
    {
        const LinkOwner::Lease connecting = owner.ForConnecting();
        ASSERT_TRUE(connecting);
        EXPECT_FALSE(owner.TakeBackAfterReconnect(isBack, [&] { ++taken; })) << "not while a connection is made";
    }
    back = false;
    EXPECT_FALSE(owner.TakeBackAfterReconnect(isBack, [&] { ++taken; })) << "not before the module is back";
    back = true;
    EXPECT_TRUE(owner.TakeBackAfterReconnect(isBack, [&] { ++taken; }));
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(owner.InReconnectWait());
    EXPECT_FALSE(owner.ForConnecting()) << "the chain has the link again";

    chain.Release();
    EXPECT_FALSE(owner.Busy());
    EXPECT_TRUE(owner.ArrivalMayLocate(false));
    EXPECT_TRUE(owner.ForAction());
}

TEST(LinkOwner, AWaitThatEndsWithoutTheModuleLeavesTheLinkToTheChain)
{
    LinkOwner owner(nullptr);
    const LinkOwner::Lease chain = owner.ForUpdateChain();
    owner.ReleaseForReconnect();
    bool ended = false;
    {
        // A connection made as the wait ends: the link goes to the chain after it.
        const LinkOwner::Lease connecting = owner.ForConnecting();
        owner.EndReconnectWait([&] { ended = true; });
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(owner.ForDiscoveryPass());
    EXPECT_FALSE(owner.ForConnecting());
    EXPECT_FALSE(owner.ArrivalMayLocate(false));
}

TEST(LinkOwner, APassAskedForDuringTheChainRunsAtItsEnd)
{
    LinkOwner owner(nullptr);
    LinkOwner::Lease chain = owner.ForUpdateChain();
    EXPECT_FALSE(owner.ForDiscoveryPass());
    EXPECT_FALSE(owner.TakeDeferredPass()) << "not while the chain runs";
    chain.Release();
    EXPECT_TRUE(owner.TakeDeferredPass());
    EXPECT_FALSE(owner.TakeDeferredPass()) << "once";
}
