/*
 * Makes the platform's event template usable as vn::Event.
 */
#pragma once

#include "platform/engine/Event.h"

namespace vn {

template <class... Args>
using Event = platform::Event<Args...>;

}  // namespace vn
