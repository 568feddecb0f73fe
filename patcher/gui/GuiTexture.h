// An image loaded for the GUI toolkit: its decoded frames as Cairo surfaces
// (GuiImage.h), its size, and for file loads the file's bytes, kept while
// the image lives. Images come from skin files (data names: either separator, any
// letter case), from memory, or from the program's compiled-in resources.
#pragma once

#include "gui/GuiImage.h"

#include "Utility/TUtString.h"

#include <cstdint>
#include <vector>

// Skin files larger than this are refused before they are read.
constexpr uint32_t kGuiMaxImageFileSize = 64u << 20;

class GuiTexture
{
public:
    GuiTexture() = default;
    ~GuiTexture() { Release(); }
    GuiTexture(const GuiTexture&) = delete;
    GuiTexture& operator=(const GuiTexture&) = delete;

    // The file read whole into memory, then decoded from there; the bytes stay.
    bool Load(const TUtString& sPath);
    // The file decoded straight away, its bytes not kept. The Cairo path has no
    // colour management either way: embedded profiles are not applied.
    bool LoadDirect(const TUtString& sPath);
    // A compiled-in resource (GuiResources.h).
    bool LoadFromResource(int nId, const TUtString& sType);
    // Bytes in memory, copied for the decoder only.
    bool LoadFromMemory(const uint8_t* pData, size_t nSize);
    void Release();

    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bLoaded = false;
    std::vector<uint8_t> m_hBuffer; // the file's bytes (file loads only)
    GuiImage* m_pImage = nullptr;   // owned

private:
    // Decodes and takes the image; a failure is logged with the name.
    bool _Decode(const uint8_t* pData, size_t nSize, const char* pcName);
    // The whole file, within kGuiMaxImageFileSize; false (logged) otherwise.
    static bool _ReadFile(const TUtString& sPath, std::vector<uint8_t>& rBytes);
};
