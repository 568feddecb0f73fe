// Limits shared by the message layer: key parts, stub types, virtual channels
// and the payload of stream messages.
#pragma once

#define TDS_MAX_SYSTEM_ID 127
#define TDS_MAX_MSG_ID 511
#define TDS_MAX_STUB_TYPE 255
#define TDS_MAX_VIR_CHANNEL_TYPE 65535
// Largest byte capacity of a stream message. The wire allows payloads of up
// to 524287 bits; the largest message of the system holds 30000 bytes.
#define TDS_MAXIMUM_MSG_DATA_SIZE 32768

// The 16-bit key of a message: system id in the upper 7 bits, message id in the lower 9.
constexpr int TDsMakeMsgKey(int iType, int iID)
{
    return (iType << 9) | iID;
}
constexpr int TDsKeyType(int iKey)
{
    return iKey >> 9;
}
constexpr int TDsKeyID(int iKey)
{
    return iKey & TDS_MAX_MSG_ID;
}
