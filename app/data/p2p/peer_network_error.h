#pragma once

#include "core/errors.h"

// A socket of the peer exchange could not be opened (port taken, address unavailable).
class PeerNetworkError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};
