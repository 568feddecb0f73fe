// The core utilities in one include: strings, number values, console output,
// assertions, the re-entrant lock, the report hook, time helpers and countdowns,
// paths, file-system helpers, files and enciphered files.
#pragma once

#include "Utility/TUtAssert.h"
#include "Utility/TUtCountdown.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtCryptFile.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtNumber.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTime.h"

