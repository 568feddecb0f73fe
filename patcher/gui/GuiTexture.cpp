/*
 * Loads a decoded image from a data file, an embedded resource or caller memory. Each loader first
 * calls Release, then gets the bytes. _Decode turns them into m_pImage, records its size, and sets
 * m_bLoaded only on success. Every failure is logged with a name for its source.
 */
#include "gui/GuiTexture.h"

#include "gui/GuiResources.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{
const char* const kTitle = "GuiTexture";
}

void GuiTexture::Release()
{
    m_bLoaded = false;
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<uint8_t>().swap(m_hBuffer);
    delete m_pImage;
    m_pImage = nullptr;
}

bool GuiTexture::_ReadFile(const TUtString& sPath, std::vector<uint8_t>& rBytes)
{
    const std::string sDisk = TUtResolveDataPath(sPath).GetBuffer();
    FILE* pFile = plat::OpenStream(sDisk.c_str(), "rb");
    if (!pFile)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "cannot open image %s",
                  sPath.GetBuffer());
        return false;
    }
    // A negative size from the stream is refused along with the over-limit case, before any bytes
    // are read.
    const int64_t nSize = plat::StreamBytesLeft(pFile);
    bool bOk = nSize >= 0 && nSize <= (int64_t)kGuiMaxImageFileSize;
    if (!bOk)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "image %s: size %lld refused",
                  sPath.GetBuffer(), (long long)nSize);
    else if (!plat::ReadStreamBytes(pFile, rBytes, (size_t)nSize))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "cannot read image %s",
                  sPath.GetBuffer());
        bOk = false;
    }
    // Once the stream has opened, it is closed on every path.
    std::fclose(pFile);
    return bOk;
}

bool GuiTexture::_Decode(const uint8_t* pData, size_t nSize, const char* pcName)
{
    std::string sError;
    m_pImage = GuiDecodeImage(pData, nSize, sError);
    if (!m_pImage)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "image %s not loaded: %s", pcName,
                  sError.c_str());
        // A failed decode leaves the size at zero and m_bLoaded false.
        m_nWidth = m_nHeight = 0;
        return false;
    }
    m_bLoaded = true;
    m_nWidth = m_pImage->GetWidth();
    m_nHeight = m_pImage->GetHeight();
    return true;
}

bool GuiTexture::Load(const TUtString& sPath)
{
    Release();
    std::vector<uint8_t> bytes;
    if (!_ReadFile(sPath, bytes))
        return false;
    // Load keeps the file bytes in m_hBuffer after decoding; LoadDirect decodes from a local
    // vector that ends with the call.
    m_hBuffer.swap(bytes);
    if (_Decode(m_hBuffer.data(), m_hBuffer.size(), sPath.GetBuffer()))
        return true;
    // When decoding fails, the kept bytes are released again.
    Release();
    return false;
}

bool GuiTexture::LoadDirect(const TUtString& sPath)
{
    Release();
    std::vector<uint8_t> bytes;
    return _ReadFile(sPath, bytes) && _Decode(bytes.data(), bytes.size(), sPath.GetBuffer());
}

bool GuiTexture::LoadFromResource(int nId, const TUtString& sType)
{
    Release();
    const GuiResource* pRes = GuiFindResource(nId, sType.GetBuffer());
    if (!pRes)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "no resource %d of type %s", nId,
                  sType.GetBuffer());
        return false;
    }
    char acName[64];
    // Names the resource for the log, for example "resource 1023" for the built-in skin.
    std::snprintf(acName, sizeof(acName), "resource %d", nId);
    return _Decode(pRes->pData, pRes->nSize, acName);
}

bool GuiTexture::LoadFromMemory(const uint8_t* pData, size_t nSize)
{
    Release();
    return _Decode(pData, nSize, "in memory");
}
