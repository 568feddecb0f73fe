/*
 * Finds font files and creates FreeType fonts from face names. CreateFont splits the name into a
 * face and a size. FindFontFile turns the face into a path: first the program's "font" folder,
 * then the font folders, and finally DefaultFontFile. FTFont then loads that path. The folder list
 * and the cached default file live in one FontModule whose mutex is taken by SetFontFolders and
 * DefaultFontFile. GetFontFolders reads the list without the mutex, so DefaultFontFile can search
 * the folders while it holds the lock. Every folder search goes through SearchTree, so all lookups
 * see files in the same sorted, depth-first order.
 */
#include "font/NxFontFiles.h"

#include "basic/NxFile.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "font/NxFTFont.h"

#include "platform/FileSystem.h"
#include "platform/KeyFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Nx
{
namespace
{
const char* const SYSTEM_FONT_TREE = "/usr/share/fonts";
// Font trees are shallow; the limit keeps a looping or hostile tree finite.
const int MAX_FOLDER_DEPTH = 12;
// A line of this many characters or more ends "Config/Font.ini".
const size_t MAX_LIST_LINE = 255;

// State shared by the lookups: the font folders, and the default font file with a flag telling
// whether it has been computed for the current folders.
struct FontModule
{
    std::mutex lock;
    std::vector<std::string> folders{SYSTEM_FONT_TREE};
    bool bDefaultKnown = false;
    String sDefault;
};

FontModule& Module()
{
    // Allocated and never deleted, so calls made while static objects are being destroyed still
    // find it.
    static FontModule* s_pModule = new FontModule; // lives to the end of the program
    return *s_pModule;
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && plat::FoldCase(a) == plat::FoldCase(b);
}

bool EndsWithNoCase(const std::string& sName, const char* pcEnd)
{
    size_t n = std::strlen(pcEnd);
    return sName.size() >= n && SameNameNoCase(sName.substr(sName.size() - n), pcEnd);
}

// Depth first through the folder in name order; the first file for which
// take(path, name) is true. Linked folders are not entered.
template <typename Take>
bool SearchTree(const std::string& sFolder, int iDepth, Take take, std::string& sFound)
{
    // The starting folder is depth 0, so at most 13 levels, counting it, are read.
    if (iDepth > MAX_FOLDER_DEPTH)
        return false;
    DIR* pDir = ::opendir(sFolder.c_str());
    if (!pDir)
        return false;
    std::vector<std::string> names;
    while (dirent* pEntry = ::readdir(pDir))
        if (std::strcmp(pEntry->d_name, ".") && std::strcmp(pEntry->d_name, ".."))
            names.push_back(pEntry->d_name);
    ::closedir(pDir);
    // readdir order depends on the file system; sorting makes the first match the same on every
    // machine.
    std::sort(names.begin(), names.end());
    for (const std::string& sName : names)
    {
        std::string sPath = sFolder + (sFolder.empty() || sFolder.back() == '/' ? "" : "/") + sName;
        struct stat st;
        // lstat looks at the link itself, so a link to a folder is not seen as a folder here and
        // is never descended into.
        if (::lstat(sPath.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            if (SearchTree(sPath, iDepth + 1, take, sFound))
                return true;
            continue;
        }
        // A link is offered only when its target exists and is a regular file; links to folders
        // and broken links are skipped.
        if (S_ISLNK(st.st_mode) && (::stat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (take(sPath, sName))
        {
            sFound = sPath;
            return true;
        }
    }
    return false;
}

// A file of that name (letter case aside) in the font folders.
bool FindInFolders(const std::string& sFileName, std::string& sFound)
{
    std::vector<std::string> folders = GetFontFolders();
    for (const std::string& sFolder : folders)
        if (SearchTree(
                sFolder, 0,
                [&](const std::string& sPath, const std::string& sName)
                { return SameNameNoCase(sName, sFileName) && FileExists(sPath.c_str()); },
                sFound))
            return true;
    return false;
}

// Every ".ttf" of the name, in any letter case, becomes ".ttc".
std::string TtfToTtc(std::string s)
{
    // The replacement has the same length, so the scan goes on without adjusting i: "a.TTF"
    // becomes "a.ttc".
    for (size_t i = 0; i + 4 <= s.size(); ++i)
        if (SameNameNoCase(s.substr(i, 4), ".ttf"))
            s.replace(i, 4, ".ttc");
    return s;
}
} // namespace

IFont* CreateFont(const String& sName, IGraphics* pGraphics)
{
    String sFace, sSize;
    // "Sans 20" gives face "Sans" and size 20; "Sans big" and a bare "Sans" keep 15.
    uint32_t uEnd = sName.NextWord(sFace, 0);
    sName.NextWord(sSize, uEnd);
    uint32_t uPixelSize = 15;
    uint32_t u;
    if (sSize.IsNotEmpty() && sSize.ToUInt(u))
        uPixelSize = u;
    String sPath = FindFontFile(sFace);
    FTFont* pFont = new FTFont(sName, pGraphics);
    // On failure the font is deleted here, so the caller only ever receives a loaded font or null.
    if (!pFont->Load(sPath, uPixelSize))
    {
        LogPrintf("[WARNING] font \"%s\": the file \"%s\" does not load at %u pixels", sName.c_str(),
                  sPath.c_str(), uPixelSize);
        delete pFont;
        return nullptr;
    }
    return pFont;
}

String FindFontFile(const String& sFaceName)
{
    if (sFaceName.StartsWithNoCase("global"))
        return DefaultFontFile();
    const std::string sFace(sFaceName.c_str());
    // Face names come from UI documents and scripts: a name that would leave
    // the font folder is not looked up there.
    if (plat::CheckRelativePath(sFace) == plat::PathFault::None)
    {
        String sOwn("font\\");
        sOwn.Append(sFaceName);
        // Only existence is checked; a file here that FreeType cannot open makes CreateFont fail
        // rather than fall back to another file.
        if (FileExists(sOwn.c_str()))
            return sOwn;
    }
    else if (sFace.size())
        LogPrintf("[WARNING] font face \"%s\" is not a file name", sFaceName.c_str());
    // Four characters of the component limit are kept for the ".ttf" added below.
    if (plat::CheckFileName(sFace, plat::kMaxPathComponent - 4) == plat::PathFault::None)
    {
        std::string sFound;
        // ".ttc" is tried only after no ".ttf" of that name is found anywhere in the folders.
        if (FindInFolders(sFace + ".ttf", sFound) || FindInFolders(TtfToTtc(sFace + ".ttf"), sFound))
            return String(sFound.c_str());
    }
    return DefaultFontFile();
}

void SetFontFolders(const std::vector<std::string>& folders)
{
    FontModule& m = Module();
    std::lock_guard<std::mutex> guard(m.lock);
    m.folders = folders;
    m.bDefaultKnown = false;
    m.sDefault.Free();
}

const std::vector<std::string>& GetFontFolders()
{
    return Module().folders;
}

std::vector<std::string> ReadFontFolders(const std::string& sSettingsPath)
{
    plat::KeyFile settings;
    std::string sText;
    std::vector<std::string> folders;
    if (settings.Load(sSettingsPath) && settings.GetText("FontFolders", sText))
    {
        size_t uStart = 0;
        // Using "<=" also reads the empty piece after a trailing ';'. Pieces that are empty or
        // only spaces and tabs are dropped, so " a ; ;b;" gives "a" and "b".
        while (uStart <= sText.size())
        {
            size_t uEnd = sText.find(';', uStart);
            if (uEnd == std::string::npos)
                uEnd = sText.size();
            std::string sFolder = sText.substr(uStart, uEnd - uStart);
            size_t a = sFolder.find_first_not_of(" \t"), b = sFolder.find_last_not_of(" \t");
            if (a != std::string::npos)
                folders.push_back(sFolder.substr(a, b - a + 1));
            uStart = uEnd + 1;
        }
    }
    if (folders.empty())
        folders.push_back(SYSTEM_FONT_TREE);
    return folders;
}

String ReadFontList()
{
    std::FILE* pFile = OpenFile("Config/Font.ini", "r");
    if (!pFile)
        return String();
    std::string sResult, sLine;
    bool bEnd = false;
    // Lines are read until one yields a file or the file ends, so the first line that finds a file
    // wins.
    while (!bEnd && sResult.empty())
    {
        sLine.clear();
        int c;
        while ((c = std::fgetc(pFile)) != EOF && c != '\n')
            sLine.push_back(char(c));
        bEnd = c == EOF;
        if (sLine.empty() && bEnd)
            break;
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (sLine.size() >= MAX_LIST_LINE)
            break;
        size_t i = sLine.find_first_not_of(' ');
        // After leading spaces a line must start with an ASCII letter; anything else, blank lines
        // included, is passed over.
        if (i == std::string::npos ||
            !((sLine[i] >= 'A' && sLine[i] <= 'Z') || (sLine[i] >= 'a' && sLine[i] <= 'z')))
            continue;
        std::string sName = sLine.substr(i);
        // A plain file name is searched for through every folder tree; anything else is taken as a
        // path and resolved under each folder root in turn, without recursion.
        if (plat::CheckFileName(sName, plat::kMaxPathComponent) == plat::PathFault::None)
            FindInFolders(sName, sResult);
        else
            for (const std::string& sFolder : GetFontFolders())
            {
                std::string sPath;
                if (plat::ResolveUnderRoot(sFolder, sName, sPath) == plat::PathFault::None &&
                    FileExists(sPath.c_str()))
                {
                    sResult = sPath;
                    break;
                }
            }
    }
    std::fclose(pFile);
    return String(sResult.c_str());
}

String FirstFontFile()
{
    std::string sFound;
    for (const std::string& sFolder : GetFontFolders())
        if (SearchTree(
                sFolder, 0,
                [](const std::string& sPath, const std::string& sName) {
                    return (EndsWithNoCase(sName, ".ttf") || EndsWithNoCase(sName, ".ttc")) &&
                           FileExists(sPath.c_str());
                },
                sFound))
            return String(sFound.c_str());
    return String();
}

const String& DefaultFontFile()
{
    FontModule& m = Module();
    // The lock is held through the search; ReadFontList and FirstFontFile reach the folders only
    // through GetFontFolders, which does not take it.
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.bDefaultKnown)
    {
        m.sDefault = ReadFontList();
        if (m.sDefault.IsEmpty())
            m.sDefault = FirstFontFile();
        // Set even when both lookups find nothing, so an empty result is cached too and not
        // searched for again until SetFontFolders.
        m.bDefaultKnown = true;
    }
    return m.sDefault;
}

void* GetFreeTypeLibrary()
{
    // Made once and kept to the end of the program: faces still open at exit
    // would otherwise outlive it.
    static FT_Library s_library = []
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
        {
            LogPrintf("[WARNING] FreeType does not start: no font can be opened");
            library = nullptr;
        }
        return library;
    }();
    return s_library;
}
} // namespace Nx
