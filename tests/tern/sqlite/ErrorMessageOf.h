// errorMessageOf(action): runs `action` and returns the message of the Tern::Error it throws,
// checking that the error has the core's own code. A test fails when nothing is thrown.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tern/Error.h"

namespace TernTest {

template <typename Action>
std::string errorMessageOf(Action&& action) {
    try {
        action();
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.code(), Tern::Error::Core);
        return error.message();
    }
    ADD_FAILURE() << "no Tern::Error was thrown";
    return {};
}

}  // namespace TernTest
