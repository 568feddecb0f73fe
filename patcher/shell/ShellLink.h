// Shortcut files as freedesktop desktop entries. A shortcut to a program is a
// Type=Application entry: target and arguments form Exec (quoted by the entry
// rules, "%" doubled), the working folder is Path, the icon Icon, the
// description Name; hot key, show command and icon index are X- keys so that a
// record survives save and load. An Internet shortcut is a Type=Link entry
// with its address as URL. Item-id lists do not exist here.
#pragma once

#include <cstdint>
#include <string>

class CShellLinkInfo
{
public:
    CShellLinkInfo() : m_wHotKey(0), m_nIconIndex(0), m_nShowCmd(SHOW_NORMAL) {}
    virtual ~CShellLinkInfo() {}

    enum
    {
        SHOW_NORMAL = 5,
    };

    std::string m_strTarget;
    std::string m_strArguments;
    // Also the file name of shortcuts saved into the desktop or the menu folder.
    std::string m_strDescription;
    uint16_t m_wHotKey; // key in the low byte, modifiers in the high byte
    std::string m_strIconLocation;
    int m_nIconIndex;
    int m_nShowCmd;
    std::string m_strWorkingDirectory;
};

class CShellLinkFile : public CShellLinkInfo
{
public:
    CShellLinkFile() : m_bInitialised(false) {}

    // Nothing is to be created here; remembers that it was called.
    virtual bool Initialise();
    // Takes every field of the record.
    virtual bool Create(const CShellLinkInfo& info);
    // Writes the entry; false when it could not be written.
    virtual bool Save(const std::string& sPath);
    // Reads an entry of this kind; fields whose keys are missing keep their values.
    virtual bool Load(const std::string& sPath);
    // Whether the target still exists (a bare name is looked up in PATH).
    bool Resolve(void* pWindow, uint32_t uFlags);
    // Into the user's desktop folder (from the user-dirs file, else ~/Desktop) or
    // the user's applications menu, as description + ".desktop". The description
    // must be a single file name. False unless Initialise was called.
    bool SaveOnDesktop();
    bool SaveInCommonPrograms();

    // The folders above; empty when there is no home folder.
    static std::string DesktopFolder();
    static std::string ProgramsFolder();

    // Splitting and joining Exec values (exposed for the tests and the fuzz target).
    static std::string ExecLine(const std::string& sTarget, const std::string& sArguments);
    static bool ParseExec(const std::string& sExec, std::string& rTarget, std::string& rArguments);

protected:
    bool _SaveInto(const std::string& sFolder);
    // Writes the entry of the given type with its own lines.
    bool _Write(const std::string& sPath, const char* pcType, const std::string& sOwnLines);
    // The group's keys; false without a readable [Desktop Entry] of that type.
    bool _Read(const std::string& sPath, const char* pcType);
    bool m_bInitialised;
};

class CUrlLinkFile : public CShellLinkFile
{
public:
    bool Initialise() override;
    bool Create(const CShellLinkInfo& info) override;
    bool Save(const std::string& sPath) override;
    bool Load(const std::string& sPath) override;
    // Opens the address with the desktop's URL opener: http and https only.
    bool Invoke(void* pWindow, uint32_t uFlags, const char* pcVerb);

    // Who opens the address (xdg-open with the address as its one argument,
    // unless a test puts another here); true when it was opened.
    typedef bool (*UrlOpener)(const std::string& sUrl);
    static UrlOpener SetUrlOpener(UrlOpener pfnOpener);
    static bool IsOpenableUrl(const std::string& sUrl);
};
