// The process-wide owner of the message links: it creates links for the stub
// managers, keeps every link in one list, deletes a link when its owner gives
// it back, and polls all packet sockets from the application's system step, at
// most once per poll interval.
#pragma once

#include <cstdint>
#include <vector>

class TDsTransportLayerLink;

class TDsTransportLayer
{
public:
    TDsTransportLayer();
    // Links still in the list are not deleted: their owners recycle them.
    virtual ~TDsTransportLayer();
    TDsTransportLayer(const TDsTransportLayer&) = delete;
    TDsTransportLayer& operator=(const TDsTransportLayer&) = delete;

    // The one instance, made on the first call; it goes with the last holder at exit.
    static TDsTransportLayer* Instance();

    // A new link of this layer for the protocol (1 TCP, 2 UDP, 3 twin), listed
    // here. The protocol is checked when the link first needs its implementation.
    TDsTransportLayerLink* CreateLink(int iProtocol);
    // Lists a link made elsewhere (the links an accept produces).
    void AddLink(TDsTransportLayerLink* pLink);
    // Removes the link from the list and deletes it. Null does nothing; a link
    // that is not listed is left alone with a warning line.
    void RecycleLink(TDsTransportLayerLink* pLink);

    // The network step: once the accumulated time has reached the poll
    // interval, every socket is polled and the time starts again from 0 (the
    // elapsed time of that call is not added); otherwise the elapsed time is added.
    void Run(int iTimeStamp, float fElapsed);
    float GetRunInterval() const { return m_fRunInterval; }
    void SetRunInterval(float fSeconds) { m_fRunInterval = fSeconds; }
    float GetAccumulatedTime() const { return m_fAccumulatedTime; }

    int GetLinkCount() const { return int(m_Links.size()); }
    bool HasLink(const TDsTransportLayerLink* pLink) const;

private:
    std::vector<TDsTransportLayerLink*> m_Links;
    float m_fAccumulatedTime = 0.0f;
    float m_fRunInterval = 1.0f;
};

// The text of a stub disconnect reason (0..7); "Undefined" for any other value.
const char* GetDisconnectReasonName(int iReason);
