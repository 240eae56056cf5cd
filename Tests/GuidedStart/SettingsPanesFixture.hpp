#pragma once

#include <filesystem>

#include "GuidedStart/GuidedStartFixture.hpp"
#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/System/CommandLineTool.hpp"

namespace ovra::test {

// The MCP server on a scripted engine and the bundle whose tool is the relay, beside the
// guided start's simulated Mac.
struct SettingsPanesFixture : GuidedStartFixture {
    TemporaryDirectory bundleDirectory;
    ScriptedEngine engine;
    ModelContextTools tools{engine, *store};
    ModelContextServer server{mac.loop, tools, log, "1.0"};
    CommandLineTool commandLineTool{bundleDirectory.path() / "Ovra.app", bundleDirectory.path() / "bin" / "ovra"};
};

}  // namespace ovra::test
