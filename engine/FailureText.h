#pragma once

#include <QString>

// The cause of a failure in words, for messages that end in the engine code:
// the status text where the engine has one, else a description of what the
// code stands for. Never a bare number.
QString FailureText(int code);

// The same for a protocol result (CModuleProtocol::Result): tells a module
// that stopped answering from one that refused the request or sent a
// malformed reply.
QString ProtocolFailureText(int protocolResult);
