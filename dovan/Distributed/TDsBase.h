// Constants shared by the stub layer: the null id and the stub states.
#pragma once

struct TDsBase
{
    enum
    {
        TDS_NULL = 0,
    };
    // A stub's connection state; a stub may be destroyed only in the first.
    enum
    {
        TDS_SERVICE_DISCONNECTED = 0,
        // Connecting side: the transport is coming up; accepting side: waiting
        // for the peer's checking message.
        TDS_SERVICE_CONNECTING = 1,
        // Connecting side: checking message sent, waiting for the setting.
        TDS_SERVICE_CONNECTING_WAIT = 2,
        // Hand-shake done, no stub id yet.
        TDS_SERVICE_CONNECTED = 3,
        // The application has given the stub its id.
        TDS_SERVICE_RUNNING = 4,
    };
};
