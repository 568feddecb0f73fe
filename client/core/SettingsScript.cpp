/*
 * Gives RunSettingsScript a body that ignores its file name and does nothing.
 */
#include "core/Settings.h"

void RunSettingsScript(const char* /*pcFileName*/) {}
