// The network layer's one last-error word. The packet sockets store the code
// of their last failure here (Network/TNwResult.h): TNW_SEND_BUFFER_FULL,
// TNW_SEND_LIST_TOO_LARGE, and the stream packets' TNW_BAD_CHECKSUM,
// TNW_DECIPHER_FAILED and TNW_BAD_PACKET_TYPE.
#pragma once

// Stores the code; nothing else.
void TNwSetLastError(int iCode);
// The code stored last, 0 before any.
int TNwGetLastError();
