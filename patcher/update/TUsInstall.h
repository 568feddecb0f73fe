// Puts a received file in place whole or not at all. The bytes go to a staging
// file beside the target, are flushed to the disk, and the staging file is
// renamed over the target: a patcher killed at any moment leaves the old file or
// the new one, never a cut one (its own configuration and program included; a
// running program may be replaced, its process keeps the old bytes).
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

// The staging name of a target D/F: D/__F.new (D and its separator kept as written).
TUtString TUsStagingName(const TUtString& sTarget);

// Installs source onto target: gunzipped when bCompressed (a plain source comes
// through unchanged), else copied. pDigest, when given, receives the MD5 of the
// plain bytes (gunzip only). A program file gets its run bits before it appears.
// On failure the target is untouched, the staging file removed, and the reason
// logged; false.
bool TUsInstallFile(const TUtString& sSource, const TUtString& sTarget, bool bCompressed, uint8_t* pDigest);
