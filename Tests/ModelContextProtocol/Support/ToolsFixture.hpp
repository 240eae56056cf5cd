#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// The tools over the scripted engine and a settings store of their own.
class ToolsFixture : public testing::Test {
protected:
    using Outcome = ModelContextTools::Outcome;

    static Outcome refused(std::string sentence) { return {std::move(sentence), true, false}; }

    // Calls the tool; the outcome when it answered before this returns.
    std::optional<Outcome> call(const std::string& name, const std::string& arguments = "{}") {
        // The completion may run long after this returns.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        tools.call(name, *parseJson(arguments).value, [outcome, this](Outcome result) {
            *outcome = result;
            answers.push_back(result);
        });
        return *outcome;
    }

    // Calls the tool and lets the layout settle.
    Outcome settled(const std::string& name, const std::string& arguments = "{}") {
        const auto size = answers.size();
        call(name, arguments);
        engine.settle();
        EXPECT_EQ(answers.size(), size + 1) << name << " " << arguments;
        return answers.empty() ? Outcome{} : answers.back();
    }

    static Json json(const std::string& text) {
        auto parsed = parseJson(text);
        EXPECT_TRUE(parsed.value) << text;
        return parsed.value.value_or(Json());
    }

    TemporaryDirectory directory;
    ScriptedEngine engine;
    PreferencesStore store{platform::UserDefaults::open("ovra-tests", directory.path()), discardedLog()};
    ModelContextTools tools{engine, store};
    std::vector<Outcome> answers;
};

inline std::string golden(const std::string& name) {
    const auto path = std::filesystem::path(OVRA_SOURCE_DIR) / "Tests/ModelContextProtocol/Golden" / name;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace ovra::test
