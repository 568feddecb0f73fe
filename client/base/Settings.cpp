/*
 * Keeps each settings record as one function-local static, and checks at compile time that both
 * default script budgets agree.
 */
#include "base/Settings.h"

#include "script/CLuaState.h"

static_assert(Option().scriptbudget == float(Nx::CLuaState::DEFAULT_CALL_BUDGET),
              "the settings and the script host start with the same budget");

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
