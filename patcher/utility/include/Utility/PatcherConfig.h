// The patcher's program-wide configuration: "config/Updater.bcc" as the dialog
// loaded it, with the caption texts (LABEL_*) and the skin's keys. Labels are
// compared as bytes. Here in the patcher's core because the launcher reads the
// same file the same way (its "MessageBoxes" key) without the application.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

#include <cstddef>
#include <cstdint>

TUtConfiguration& PatcherConfig();

// The key's value, or the default when the key is absent.
TUtString GetConfigText(const char* pcKey, const char* pcDefault);
// The key's value as a whole decimal number (optional sign, digits, nothing
// around them, within 32 bits); the default when the key is absent, and the
// default with a log line when its value is no such number.
int32_t GetConfigInt(const char* pcKey, int32_t iDefault);
// The conversion of GetConfigInt: false for anything but a whole decimal number.
bool ParseWholeNumber(const char* pcText, int32_t& riValue);

// The longest head of a double-byte text that fits in nMaxBytes bytes without
// cutting a character in two (a byte with the high bit set leads a pair).
TUtString CutDoubleByteText(const TUtString& sText, size_t nMaxBytes);
