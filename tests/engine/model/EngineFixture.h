// The base of the engine tests that edit documents: after each test it
// clears what an edit leaves behind in the engine's process-wide state (the
// registered live ranges, a pending display deferral, the editing flags and
// the find state), so that no test sees another's.
#pragma once

#include "document/FindState.h"
#include "text/LiveRanges.h"
#include "text/Replace.h"

#include <gtest/gtest.h>

class EngineFixture : public ::testing::Test {
protected:
    void TearDown() override {
        ResetLiveRanges();
        ResetDisplayDeferral();
        ResetEditingState();
        ResetFindState();
    }
};
