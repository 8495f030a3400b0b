#pragma once
// What the host calls under test raise: the code of the error, or the
// expectation of a bad parameter.
#include "host/Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace hosttest {

// The code of the host error the call raised; 0 when it raised none.
template <typename Call>
std::int32_t raisedCode(Call&& call) {
    host::CallFailure failure;
    host::guardedRun(std::forward<Call>(call), &failure);
    return failure.code;
}

// Expects the call to raise a bad parameter error.
inline void expectBadParameter(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const host::Error& e) {
        EXPECT_EQ(e.code(), host::errors::BadParameter) << e.what();
    }
}

} // namespace hosttest
