// A host with the built module loaded, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "emulator/Host.h"

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<zm::Host>(ZM_MODULE_PATH, 4); }

    // Sends a command and checks that it gave back everything it took from the host.
    PF_Err Send(PF_Cmd cmd, PF_OutData& out, PF_ParamDef** params = nullptr, PF_LayerDef* output = nullptr,
                void* extra = nullptr, const std::function<void(PF_InData&)>& adjust = {}) {
        zm::CommandOutcome outcome = host->Send(cmd, out, params, output, extra, adjust);
        for (const std::string& line : outcome.leftovers) ADD_FAILURE() << "left over: " << line;
        return outcome.err;
    }

    std::unique_ptr<zm::Host> host;
};
