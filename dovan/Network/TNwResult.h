// Every result code of the sockets, in one place. The negative codes are the
// packet sockets' own (returned, kept as a socket's last error code and in the
// network's last-error word); the 100xx numbers are the WinSock-style codes
// that TNwSocket keeps per thread and that its log lines print as "Error(%d):".
#pragma once

enum TNwResult : int
{
    TNW_OK = 0,

    // The packet sockets' codes.
    TNW_FAILED = -1,              // a failed call, or a stream that cannot be followed
    TNW_PEER_CLOSED = -3,         // an orderly close by the peer (TNwSocket::Receive)
    TNW_SOCKET_FAILED = -5,       // the socket went to STATE_FAILED: a connect that failed or
                                  // timed out, a datagram that could not be sent
    TNW_SEND_BUFFER_FULL = -7,    // the system took none of the bytes
    TNW_SEND_NOT_CONNECTED = -8,  // a twin socket asked to send while not connected
    TNW_SEND_LIST_TOO_LARGE = -9, // a send channel holds too many unwritten packets
    TNW_BAD_CHECKSUM = -10,
    TNW_DECIPHER_FAILED = -11,
    TNW_BAD_PACKET_TYPE = -12,

    // WinSock-style codes of failed socket calls.
    TNW_E_INTERRUPTED = 10004,
    TNW_E_ACCESS = 10013,
    TNW_E_FAULT = 10014,
    TNW_E_INVALID = 10022,
    TNW_E_TOO_MANY_OPEN = 10024,
    TNW_E_WOULD_BLOCK = 10035,
    TNW_E_IN_PROGRESS = 10036,
    TNW_E_ALREADY = 10037,
    TNW_E_NOT_SOCKET = 10038,
    TNW_E_DEST_ADDRESS_REQUIRED = 10039,
    TNW_E_MESSAGE_SIZE = 10040,
    TNW_E_PROTOCOL_TYPE = 10041,
    TNW_E_NO_PROTOCOL_OPTION = 10042,
    TNW_E_PROTOCOL_NOT_SUPPORTED = 10043,
    TNW_E_OPERATION_NOT_SUPPORTED = 10045,
    TNW_E_FAMILY_NOT_SUPPORTED = 10047,
    TNW_E_ADDRESS_IN_USE = 10048,
    TNW_E_ADDRESS_NOT_AVAILABLE = 10049,
    TNW_E_NETWORK_DOWN = 10050,
    TNW_E_NETWORK_UNREACHABLE = 10051,
    TNW_E_NETWORK_RESET = 10052,
    TNW_E_CONNECTION_ABORTED = 10053,
    TNW_E_CONNECTION_RESET = 10054,
    TNW_E_NO_BUFFERS = 10055,
    TNW_E_IS_CONNECTED = 10056,
    TNW_E_NOT_CONNECTED = 10057,
    TNW_E_SHUT_DOWN = 10058,
    TNW_E_TIMED_OUT = 10060,
    TNW_E_CONNECTION_REFUSED = 10061,
    TNW_E_HOST_DOWN = 10064,
    TNW_E_HOST_UNREACHABLE = 10065,
    TNW_E_NOT_INITIALISED = 10093,
};
