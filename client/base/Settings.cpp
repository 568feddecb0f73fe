#include "base/Settings.h"

Pathes& Pathes::Instance()
{
    static Pathes s_kPathes;
    return s_kPathes;
}

Option& Option::Instance()
{
    static Option s_kOption;
    return s_kOption;
}
