/*
 * Compares the engine's platform name with fixed names. Is answers false in the editor, so isSteam
 * is false there too and only isEditor is true.
 */
#include "frame/RQ_Platform.h"

#include "platform/core/App.h"

namespace {
bool Is(const char* name) { return !eng::App::IsEditor() && eng::App::Platform() == name; }
}  // namespace

bool RQ_Platform::isAndroid() { return Is("Android"); }
bool RQ_Platform::isOS() { return Is("iOS"); }
bool RQ_Platform::isWin() { return Is("Windows"); }
bool RQ_Platform::isLinux() { return Is("Linux"); }
bool RQ_Platform::isOSX() { return Is("macOS"); }
bool RQ_Platform::isSteam() { return isWin() || isLinux() || isOSX(); }
bool RQ_Platform::isEditor() { return eng::App::IsEditor(); }
