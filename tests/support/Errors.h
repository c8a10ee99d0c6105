// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The message of the program's error that a piece of work throws, for checks of messages.
#include <functional>
#include <string>

#include "crypto/Error.h"

namespace orvane::test {

// The message of the error of type E that work throws, or "no error"; an error of another type
// goes on.
template <typename E = Error>
std::string MessageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const E& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace orvane::test
