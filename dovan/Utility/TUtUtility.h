// The core utilities in one include: strings, number values, console output,
// assertions, the re-entrant lock and the report hook.
#pragma once

#include "Utility/TUtAssert.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtNumber.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
