// Font files and lookup: the font factory behind the graphics object's
// GetFont, the search for a face's file, the default font file and the one
// FreeType library of the process.
//
// Files are searched in the program's own "font" folder (relative to the
// working folder) and then in the font folders: the "FontFolders" of
// "config/engine.cfg", each searched in turn, recursively and in name order.
// "Config/Font.ini" of the working folder names the default font's file,
// one candidate per line.
#pragma once

#include "basic/NxString.h"

#include <string>
#include <vector>

namespace Nx
{
class IFont;
class IGraphics;

// "<face> [<pixel size>]": the face's file at that size (15 without a size
// word that reads as a number), or null when no file loads. The font keeps
// the whole name.
IFont* CreateFont(const String& sName, IGraphics* pGraphics);

// The file of a face name: the default font file for a name beginning with
// "global"; else "font\<name>"; else "<name>.ttf", then "<name>.ttc", in the
// font folders; else the default font file.
String FindFontFile(const String& sFaceName);

// The folders searched for font files; setting them forgets the default font
// file, which is found again at the next need.
void SetFontFolders(const std::vector<std::string>& folders);
const std::vector<std::string>& GetFontFolders();
// "FontFolders" of an engine settings file: folders separated by ';'. The
// system's font tree without the file or the label.
std::vector<std::string> ReadFontFolders(const std::string& sSettingsPath);

// The first usable file named in "Config/Font.ini", or empty.
String ReadFontList();
// The first ".ttf" or ".ttc" file of the font folders, or empty.
String FirstFontFile();
// ReadFontList, else FirstFontFile; computed once until the folders change.
const String& DefaultFontFile();

// The process's FreeType library (an FT_Library), made at the first call;
// null when FreeType cannot start.
void* GetFreeTypeLibrary();
} // namespace Nx
