#include "core/LoginItem.h"

#include "FakeServices.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using fakes::FakeLoginItemService;
using Status = LoginItemService::Status;

struct SetCase {
    const char* name;
    bool enable;
    Status before;
    bool failRegister, failUnregister;
    int settingsOpened;
    bool enabledAfter;
};

class LoginItemSet : public testing::TestWithParam<SetCase> {};

TEST_P(LoginItemSet, AsksTheServiceAndFallsBackToTheSettingsPage) {
    const SetCase& c = GetParam();
    FakeLoginItemService service;
    service.current = c.before;
    service.failRegister = c.failRegister;
    service.failUnregister = c.failUnregister;
    LoginItem item(service);

    item.set(c.enable);

    // The service is always asked, whatever it reported before.
    EXPECT_EQ(service.registerCalls, c.enable ? 1 : 0);
    EXPECT_EQ(service.unregisterCalls, c.enable ? 0 : 1);
    EXPECT_EQ(service.settingsOpened, c.settingsOpened);
    EXPECT_EQ(item.isEnabled(), c.enabledAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginItemSet,
    testing::Values(SetCase{"OnSucceeds", true, Status::notRegistered, false, false, 0, true},
                    SetCase{"OnAgainWhenEnabled", true, Status::enabled, false, false, 0, true},
                    SetCase{"OnRefused", true, Status::notRegistered, true, false, 1, false},
                    SetCase{"OffSucceeds", false, Status::enabled, false, false, 0, false},
                    SetCase{"OffWhenNotRegistered", false, Status::notRegistered, false, false, 0, false},
                    SetCase{"OffRefusedStaysEnabled", false, Status::enabled, false, true, 1, true}),
    [](const testing::TestParamInfo<SetCase>& test) { return test.param.name; });

TEST(LoginItem, OnlyTheEnabledStatusCountsAsEnabled) {
    FakeLoginItemService service;
    LoginItem item(service);
    for (auto [status, enabled] :
         {std::pair{Status::notRegistered, false}, {Status::enabled, true}}) {
        service.current = status;
        EXPECT_EQ(item.isEnabled(), enabled) << static_cast<int>(status);
    }
}

}  // namespace
}  // namespace kestrune
