#include "app/menu/MainMenu.h"

namespace wisp {

MainMenu::MainMenu(WispProject& project) : project_(project) {}
MainMenu::~MainMenu() = default;

void MainMenu::handleInput(const ButtonMap& /*input*/) {}
void MainMenu::render(WispWindow& /*window*/, int /*frame*/) {}
void MainMenu::gameEnd() {}
void MainMenu::reset() {}

} // namespace wisp
