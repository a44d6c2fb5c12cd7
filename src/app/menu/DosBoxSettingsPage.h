#pragma once

#include "app/menu/SettingsPage.h"

namespace wisp {

// "DOSBox Settings": which DOSBox it is, the player's own DOSBox configuration, and the
// network games' port and router.
class DosBoxSettingsPage : public SettingsPage {
public:
    explicit DosBoxSettingsPage(MenuContext& parts);

private:
    void chooseConfiguration();
};

} // namespace wisp
