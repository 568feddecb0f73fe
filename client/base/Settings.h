// The client's settings: the folders (Pathes) and the switches and numbers
// (Option) of the install. Both start with the compiled-in defaults; the
// settings script "globals.es" (RunSettingsScript) may overwrite any field
// once at start-up, and everything else only reads them afterwards.
#pragma once

#include <cstdint>
#include <string>

class Pathes
{
public:
    // A folder is used by plain concatenation with a file name, so each ends
    // with its separator ("config/"); empty means the working folder.
    std::string config;
    std::string scene;
    std::string table;
    std::string script;
    std::string ai;
    std::string log;
    std::string music;
    std::string model;
    std::string ui;
    std::string font;
    std::string accounts;
    std::string games;
    std::string update;
    std::string marketScript;
    std::string questScript;
    std::string itemScript;
    std::string rewardScript;
    std::string gmScript;

    static Pathes& Instance();
    // Every folder empty again (tests).
    void Reset() { *this = Pathes(); }
};

class Option
{
public:
    bool debug = false;
    bool console = false;
    int32_t loglevel = 0;
    bool forceupdate = true;
    float fps = 60.0f;
    bool single = true;
    int32_t spnumber = 0;
    // Seconds one call into a script may run before it is ended with a
    // script error (0: no limit); applied when the settings script has run.
    float scriptbudget = 5.0f;

    static Option& Instance();
    // The compiled-in defaults again (tests).
    void Reset() { *this = Option(); }
};

// Runs a settings script against the two records: the script sees them as
// the globals `path` and `option` (the live records, not copies). A missing
// file, one that does not compile and a run-time error are silent; what the
// script assigned before failing stays. The script's state is restricted as
// a stage's is (no shell, file names under the install) and closed afterwards.
// The script itself runs within the budget it found; option.scriptbudget then
// becomes the budget of every script call (Nx::CLuaState::SetCallBudget).
void RunSettingsScript(const char* pcFileName);
