/*
 * Keeps the options read by load() until write() puts them back. Both work out the path afresh
 * from the current folder setting, so load() has to run again after that setting changes, or
 * write() would put the old folder's options into the new one.
 */
#include "app/GameSetupFile.h"

#include "gamedata/GameFiles.h"
#include "platform/Log.h"
#include "platform/PathText.h"

#include <exception>
#include <string>
#include <system_error>

namespace wisp {

std::filesystem::path GameSetupFile::path() const {
    return resolveGameFile(pathFromUtf8(conf_.omfPath()), setupCfgName);
}

void GameSetupFile::load() {
    std::filesystem::path file = path();
    std::error_code ec;
    if (conf_.omfPath().empty() || !std::filesystem::is_regular_file(file, ec)) {
        writeLog("OMF configuration not found, skipping");
        // Another folder's options must not stay in use for this one.
        omfConfig_.reset();
        return;
    }
    writeLog("OMF configuration loaded");
    omfConfig_ = OMFConf::loadFile(file);
}

void GameSetupFile::write(bool singlePlayer) {
    std::filesystem::path file = path();
    std::error_code ec;
    // Options whose reading did not succeed are not written back, which leaves that file as it is.
    if (!omfConfig_ || !omfConfig_->loadSuccess() || conf_.omfPath().empty() ||
        !std::filesystem::is_regular_file(file, ec)) {
        return;
    }
    try {
        omfConfig_->writeFile(file, singlePlayer);
        writeLog("OMF configuration written");
    } catch (const std::exception& e) {
        showErrorPopup("Could not write OMF configuration", messageOf(e));
    }
}

} // namespace wisp
