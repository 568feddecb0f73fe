// What the dialog uses of its update run. The program's run is the update client
// (TUsPatcher); tests script one of their own.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <memory>

class IPatcherRun
{
public:
    virtual ~IPatcherRun() = default;

    // One step: 0 go on, non-zero the run has ended (see GetResultCode).
    virtual int32_t Run() = 0;
    virtual int32_t GetResultCode() const = 0;
    // Game runs: false when the game was found current at creation.
    virtual bool IsGameNeedsUpdate() const = 0;
    virtual int32_t GetFilePercent() const = 0;
    virtual int32_t GetTotalPercent() const = 0;
    virtual bool IsFinished() const = 0;
    virtual int32_t GetServerPort() const = 0;
    virtual TUtString GetFileText() const = 0;
    virtual TUtString GetStatusText() const = 0;
    virtual bool IsFileTextChanged() const = 0;
    virtual void SetFileTextChanged(bool bChanged) = 0;
    virtual bool IsStatusChanged() const = 0;
    virtual void SetStatusChanged(bool bChanged) = 0;
    // text: the "-P" value, or null.
    virtual bool StartApplication(const char* pcText) = 0;
    virtual void ProcessFullDownload() = 0;
    virtual void ClearSupplementPacks() = 0;
    virtual TUtString GetWebURL() const = 0;
    virtual bool Disconnect() = 0;
    // The supplement-pack folders found expired: false when there is none (more).
    virtual bool GetFirstExpiredPack(TUtString& rsDir) = 0;
    virtual bool GetNextExpiredPack(TUtString& rsDir) = 0;
};

// The update client's run: TUsPatcher (configuration path, the whole command
// line, game id), which reads its configuration and index, checks the game's
// version and connects as it is made.
std::unique_ptr<IPatcherRun> CreateUpdateRun(const TUtString& sConfigPath, const TUtString& sCmdLine,
                                             const TUtString& sGameId);
