// The network layer's one last-error word. The packet sockets store the code
// of their last failure here: -7 send buffer full, -9 send packet list too
// large, -10 checksum mismatch, -11 decipher failure, -12 bad packet type.
#pragma once

// Stores the code; nothing else.
void TNwSetLastError(int iCode);
// The code stored last, 0 before any.
int TNwGetLastError();
