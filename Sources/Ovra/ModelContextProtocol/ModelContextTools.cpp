/*
 * Runs tool calls one at a time and turns each into a text outcome. call() queues a job and
 * callNext() starts the front one while isCalling_ is false; the job has response() check the
 * arguments and pick a handler. A handler gives either a finished outcome, delivered at once, or a
 * selection of strips whose document is built after the engine's settle wait. deliver() runs the
 * completion before it clears isCalling_ and starts the next job, so a job has to end in deliver()
 * for the queue to move on.
 */
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"

#include <utility>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"
#include "Ovra/ModelContextProtocol/ToolArguments.hpp"

namespace ovra {
namespace {

const char* const stoppedSentence = "Window management is stopped. Call set_management to start it.";

ModelContextTools::Outcome failure(std::string text) { return {std::move(text), true, false}; }

// Compact, sorted, snake-case JSON of an engine record.
std::optional<ModelContextTools::Outcome> encode(Json record) {
    // The outcome is marked structured only when the converted record is an object. A failed
    // encoding comes back as nullopt, which leaves the wording of the error to the caller.
    try {
        const auto document = withSnakeCaseKeys(std::move(record));
        return ModelContextTools::Outcome{writeJson(document), false, document.is_object()};
    } catch (const EncodingError&) {
        return std::nullopt;
    }
}

}  // namespace

ModelContextTools::ModelContextTools(ModelContextEngine& engine, const PreferencesStore& store)
    : engine_(engine), store_(store) {}

void ModelContextTools::call(const std::string& name, Json arguments, Completion completion) {
    // The job owns the arguments and the completion, because it may run long after call() has
    // returned. ToolArguments merely points into that captured JSON.
    queuedCalls_.push_back(lifetime_.guard([name, arguments = std::move(arguments),
                                            completion = std::move(completion)](ModelContextTools& self) {
        auto result = self.response(name, ToolArguments(arguments));
        if (result.outcome) {
            self.deliver(std::move(*result.outcome), completion);
            return;
        }
        auto selection = std::move(result.selection);
        self.engine_.whenLayoutSettles(
            settleLimit, self.lifetime_.guard([selection, completion](ModelContextTools& tools) {
                // Built now, so that it carries the widths the windows really took.
                tools.deliver(tools.document(selection, false), completion);
            }));
    }));
    callNext();
}

void ModelContextTools::callNext() {
    if (isCalling_ || queuedCalls_.empty()) return;
    isCalling_ = true;
    // The job leaves the queue before it runs: one that answers at once reaches callNext() again
    // through deliver() while still on the stack, and must find the following job at the front.
    // The local also keeps its captures alive until it returns.
    auto job = std::move(queuedCalls_.front());
    queuedCalls_.pop_front();
    job();
}

void ModelContextTools::deliver(Outcome outcome, const Completion& completion) {
    // The completion may destroy the tools.
    const auto next = lifetime_.guard([](ModelContextTools& self) {
        self.isCalling_ = false;
        self.callNext();
    });
    // isCalling_ is still true here, so a completion that makes another call only queues it;
    // next() then starts it. Nothing after the completion touches a member directly, since next is
    // a local.
    if (completion) completion(std::move(outcome));
    next();
}

ModelContextTools::Response ModelContextTools::response(const std::string& name, const ToolArguments& arguments) {
    try {
        // Unknown argument names are refused before a handler runs, so a misspelt name changes
        // nothing. Handlers report bad values by throwing ArrangementError, which becomes an error
        // outcome below.
        if (const auto names = argumentNames().find(name); names != argumentNames().end()) {
            arguments.rejectUnknownKeys(names->second);
        }
        const auto chosen = tool(name);
        if (!chosen) return {failure("Unknown tool: " + name), {}};
        switch (*chosen) {
        case Tool::getLayout:
            return {document(std::nullopt, arguments.boolean("include_frames").value_or(false)), {}};
        case Tool::setLayout:
            return setLayout(arguments);
        case Tool::updateWindow:
            return updateWindow(arguments);
        case Tool::findWindows:
            return {findWindows(arguments), {}};
        case Tool::runCommand:
            return runCommand(arguments);
        case Tool::setManagement:
            return setManagement(arguments);
        case Tool::getSettings:
            return {settings(), {}};
        }
    } catch (const ArrangementError& error) {
        return {failure(error.what()), {}};
    }
    return {failure("Unknown tool: " + name), {}};
}

ModelContextTools::Response ModelContextTools::setLayout(const ToolArguments& arguments) {
    // Every argument error is found before the revision is looked at.
    const auto request = arguments.layoutRequest();
    const auto revision = arguments.integer("revision");
    // A call without a revision skips this check. With revision 7 against a current 9, nothing is
    // applied and the error text carries the present document, so the client can retry without
    // another get_layout.
    if (revision && *revision != engine_.currentLayoutRevision()) {
        const auto current = document(std::nullopt, false);
        return {failure("The arrangement has changed since revision " + std::to_string(*revision) +
                        ". Nothing was changed. This is the current document:\n" + current.text),
                {}};
    }
    return {std::nullopt, engine_.applyLayout(request)};
}

ModelContextTools::Response ModelContextTools::updateWindow(const ToolArguments& arguments) {
    const auto id = arguments.integer("window_id");
    if (!id) return {failure("window_id is required."), {}};
    const auto window = ToolArguments::windowIdentifier(*id, "window_id");
    // The changes are read in full before the engine is called, so a bad value in a later field
    // can't leave the window half updated.
    const auto changes = arguments.windowChanges();
    ModelContextEngine::StripKeys selection;
    if (const auto key = engine_.updateWindow(window, changes)) selection.insert(*key);
    return {std::nullopt, std::move(selection)};
}

ModelContextTools::Response ModelContextTools::runCommand(const ToolArguments& arguments) {
    const auto identifier = arguments.string("command");
    const auto command = identifier ? Command::fromIdentifier(*identifier) : std::nullopt;
    bool listed = false;
    // A missing or unrecognised identifier leaves command empty, so listed stays false and both
    // get the same answer as a known command outside the list. This also makes the dereference
    // below valid.
    for (const auto& candidate : relativeCommands()) listed = listed || (command && candidate == *command);
    if (!listed) return {failure("command must be one of the listed commands."), {}};
    if (!engine_.isRunning()) return {failure(stoppedSentence), {}};
    engine_.perform(*command);
    ModelContextEngine::StripKeys selection;
    // Focus is read after the command has run, so the answer follows a command that moved it. If
    // neither lookup yields a strip the selection stays an empty set, which is not the same as
    // nullopt, the whole arrangement.
    const auto focused = engine_.focusedStripKey();
    if (focused && engine_.activeStripKeys().contains(*focused)) {
        selection.insert(*focused);
    } else if (const auto underPointer = engine_.stripKeyUnderPointer()) {
        selection.insert(*underPointer);
    }
    return {std::nullopt, std::move(selection)};
}

ModelContextTools::Response ModelContextTools::setManagement(const ToolArguments& arguments) {
    const auto enabled = arguments.boolean("enabled");
    if (!enabled) return {failure("enabled is required."), {}};
    // Asking for the state that already holds calls neither start() nor stop(), yet still answers
    // with the document. Success is judged by reading isRunning() again afterwards.
    if (engine_.isRunning() != *enabled) {
        if (*enabled) {
            engine_.start();
        } else {
            engine_.stop();
        }
    }
    if (engine_.isRunning() != *enabled) {
        return {failure("Window management could not start. Check the Accessibility permission."), {}};
    }
    return {std::nullopt, std::nullopt};  // the whole arrangement, after the settle wait
}

ModelContextTools::Outcome ModelContextTools::findWindows(const ToolArguments& arguments) {
    const auto query = arguments.string("query").value_or("");
    Json list = Json::array();
    for (auto& summary : engine_.windowSummaries(query)) list.push_back(std::move(summary));
    // Wrapping the list in an object lets encode() mark the outcome as structured; a bare array
    // would go out as plain text.
    auto outcome = encode(Json{{"windows", std::move(list)}});
    if (!outcome) return failure("The window list could not be encoded as JSON.");
    return std::move(*outcome);
}

ModelContextTools::Outcome ModelContextTools::document(const std::optional<ModelContextEngine::StripKeys>& selection,
                                                       bool includesFrames) {
    try {
        auto text = engine_.layoutDocumentText(selection, includesFrames);
        // Compact JSON: an object is the text that opens with its brace.
        const bool isObject = text.starts_with('{');
        return {std::move(text), false, isObject};
    } catch (const EncodingError&) {
        // "{}" would satisfy no output schema: say what went wrong instead.
        return failure("The layout could not be encoded as JSON.");
    }
}

ModelContextTools::Outcome ModelContextTools::settings() const {
    const auto& preferences = store_.preferences();
    auto fields = settingsFields(preferences);
    if (fields.empty()) return failure("The settings could not be read.");
    Json shortcuts = Json::object();
    for (const auto& [command, combinations] : preferences.commandBindings()) {
        Json names = Json::array();
        for (const auto& combination : combinations) {
            std::string joined;
            for (const auto& part : combination.keyNames()) joined += part;
            names.push_back(std::move(joined));
        }
        // Added after the snake-case conversion, so identifiers keep their own spelling as keys.
        // Key names are joined without a separator, and a command with no combinations gets an
        // empty array.
        shortcuts[command.identifier()] = std::move(names);
    }
    fields["shortcuts"] = std::move(shortcuts);
    try {
        auto text = writeJson(fields);
        return {std::move(text), false, fields.is_object()};
    } catch (const EncodingError&) {
        return {"{}", false, true};
    }
}

Json ModelContextTools::settingsFields(const Preferences& preferences) {
    Json fields;
    try {
        // Through text, as the settings would be stored: a number that is not finite fails.
        const auto parsed = parseJson(writeJson(withSnakeCaseKeys(preferences.toJson())));
        if (!parsed.value || !parsed.value->is_object()) return Json::object();
        fields = *parsed.value;
    } catch (const EncodingError&) {
        return Json::object();
    }
    // These names are the converted ones, so the erasing has to follow the conversion. settings()
    // puts its readable shortcuts in place of the bindings.
    fields.erase("bindings");
    fields.erase("has_completed_guided_start");
    fields.erase("version");
    return fields;
}

}  // namespace ovra
