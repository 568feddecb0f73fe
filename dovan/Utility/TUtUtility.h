// The core utilities in one include: strings, number values, console output,
// assertions, the re-entrant lock, the report hook, time helpers and countdowns.
#pragma once

#include "Utility/TUtAssert.h"
#include "Utility/TUtCountdown.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtNumber.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTime.h"
