// The core utilities in one include: strings, number values, console output,
// assertions, the re-entrant lock, the report hook, time helpers and countdowns,
// paths, file-system helpers, files and enciphered files, lists and owning
// containers, game tables and configuration files.
#pragma once

#include "Utility/TUtAssert.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtCountdown.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtCryptFile.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtList.h"
#include "Utility/TUtNumber.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtSingleton.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTable.h"
#include "Utility/TUtTableLoader.h"
#include "Utility/TUtTime.h"
