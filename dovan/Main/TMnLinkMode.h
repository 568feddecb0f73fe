// The framework's link mode. The application base exists in two builds: on the
// bare run loop (mode 0) or on the application core with the network layer
// (mode 1, LINK_DOVAN_NETWORK). This library is only ever built in mode 1, so
// the check that a unit and the library agree is made by the compiler: a unit
// that asks for the other mode does not compile.
#pragma once

#define TMN_LINK_MODE_RUN 0
#define TMN_LINK_MODE_NETWORK 1

// The mode the library is built in.
#define TMN_LIBRARY_LINK_MODE TMN_LINK_MODE_NETWORK

// The mode a unit expects: the network build unless it says otherwise.
#ifndef LINK_DOVAN_NETWORK
#define LINK_DOVAN_NETWORK 1
#endif
#if LINK_DOVAN_NETWORK
#define TMN_EXPECTED_LINK_MODE TMN_LINK_MODE_NETWORK
#else
#define TMN_EXPECTED_LINK_MODE TMN_LINK_MODE_RUN
#endif

static_assert(
    TMN_EXPECTED_LINK_MODE == TMN_LIBRARY_LINK_MODE,
    "TMnApp now is inheritance from TDsApp,  Please Check define(LINK_DOVAN_NETWORK) in Project Property.");

// The library's mode, for diagnostics.
constexpr int TMnGetLinkMode()
{
    return TMN_LIBRARY_LINK_MODE;
}
