/*
 * Walks JSON text once and reports where the ids of JSON-RPC messages stand in it. Reader consumes
 * single tokens and answers with a Step; scan() drives it as a state machine over Expect, with a
 * stack of open containers in place of recursion. UTF-8 is validated before the walk, which lets
 * the reader compare single bytes. When the text ends too early, scan() returns none if it was
 * meant to be complete, and the ids found so far if it may be cut.
 */
#include "OvraControl/RawJsonScanner.hpp"

#include <cstdint>
#include <string>

#include "Foundation/UnicodeText.hpp"
#include "Foundation/Utf8Validation.hpp"

namespace ovra {

namespace {

enum class Container { object, array };

bool isWhitespace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

bool isDigit(char character) { return character >= '0' && character <= '9'; }

std::optional<unsigned> hexValue(char character) {
    if (character >= '0' && character <= '9') return static_cast<unsigned>(character - '0');
    if (character >= 'a' && character <= 'f') return static_cast<unsigned>(character - 'a' + 10);
    if (character >= 'A' && character <= 'F') return static_cast<unsigned>(character - 'A' + 10);
    return std::nullopt;
}

// What one step of reading found: the token, the end of the text in the middle of it, or an
// error.
enum class Step { ok, end, error };

// A cursor over the text. On Step::ok a token method leaves the position just behind its token,
// which scan() relies on when it slices an id. peek() reads without a check, so it must not be
// called at the end.
class Reader {
public:
    Reader(std::string_view text, bool mayBeCut) : text_(text), mayBeCut_(mayBeCut) {}

    std::size_t position() const { return position_; }
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }
    void skip() { ++position_; }
    std::string_view slice(std::size_t from) const { return text_.substr(from, position_ - from); }

    void skipWhitespace() {
        while (!atEnd() && isWhitespace(peek())) ++position_;
    }

    // At the opening quote. Collects the decoded text when `decoded` is given (keys only;
    // escapes other than \u are taken as their character, which is all a comparison needs).
    Step string(std::string* decoded) {
        ++position_;
        for (;;) {
            if (atEnd()) return Step::end;
            const char character = text_[position_++];
            if (character == '"') return Step::ok;
            // The cast matters where char is signed: the bytes of a multi-byte character would be
            // negative there and be taken for control characters.
            if (static_cast<unsigned char>(character) < 0x20) return Step::error;
            if (character != '\\') {
                if (decoded) decoded->push_back(character);
                continue;
            }
            if (atEnd()) return Step::end;
            const char escape = text_[position_++];
            switch (escape) {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    // An escape such as \n adds the letter n here. That cannot cause a false match
                    // with "id", since neither i nor d is an escape letter.
                    if (decoded) decoded->push_back(escape);
                    break;
                case 'u': {
                    const Step step = unicodeEscape(decoded);
                    if (step != Step::ok) return step;
                    break;
                }
                default:
                    return Step::error;
            }
        }
    }

    Step number() {
        if (peek() == '-') ++position_;
        if (atEnd()) return Step::end;
        // A leading zero stands alone: for 012 the token ends after the 0, and scan() then rejects
        // the 1, which is neither a comma nor a closing bracket.
        if (peek() == '0') {
            ++position_;
        } else if (isDigit(peek())) {
            while (!atEnd() && isDigit(peek())) ++position_;
        } else {
            return Step::error;
        }
        if (!atEnd() && peek() == '.') {
            ++position_;
            if (const Step step = digits(); step != Step::ok) return step;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++position_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++position_;
            if (const Step step = digits(); step != Step::ok) return step;
        }
        // A number that reaches the end of a cut text may go on beyond it.
        if (atEnd() && mayBeCut_) return Step::end;
        return Step::ok;
    }

    Step literal(std::string_view word) {
        for (const char expected : word) {
            if (atEnd()) return Step::end;
            if (text_[position_++] != expected) return Step::error;
        }
        return Step::ok;
    }

private:
    Step digits() {
        if (atEnd()) return Step::end;
        if (!isDigit(peek())) return Step::error;
        while (!atEnd() && isDigit(peek())) ++position_;
        return Step::ok;
    }

    Step fourHexDigits(unsigned& value) {
        value = 0;
        for (int count = 0; count < 4; ++count) {
            if (atEnd()) return Step::end;
            const auto digit = hexValue(text_[position_++]);
            if (!digit) return Step::error;
            value = value * 16 + *digit;
        }
        return Step::ok;
    }

    // After "\u". A high surrogate must be followed by "\u" and a low one, as JSON parsers
    // that build values require.
    Step unicodeEscape(std::string* decoded) {
        unsigned unit = 0;
        if (const Step step = fourHexDigits(unit); step != Step::ok) return step;
        std::uint32_t codePoint = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Step::error;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (const Step step = literal("\\u"); step != Step::ok) return step;
            unsigned low = 0;
            if (const Step step = fourHexDigits(low); step != Step::ok) return step;
            if (low < 0xDC00 || low > 0xDFFF) return Step::error;
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (decoded) *decoded += utf8(static_cast<char32_t>(codePoint));
        return Step::ok;
    }

    std::string_view text_;
    bool mayBeCut_;
    std::size_t position_ = 0;
};

// Validation that tolerates a text cut inside a multi-byte character at its very end.
bool isValidUtf8Prefix(std::string_view text) {
    if (isValidUtf8(text)) return true;
    // A UTF-8 character has at most four bytes, so a cut inside one leaves at most three of them
    // at the end.
    for (std::size_t cut = 1; cut <= 3 && cut <= text.size(); ++cut) {
        if (isValidUtf8(text.substr(0, text.size() - cut))) return true;
    }
    return false;
}

}  // namespace

std::optional<RawJsonScanner::Result> RawJsonScanner::scan(std::string_view text, Ending ending) {
    const bool mayBeCut = ending == Ending::mayBeCut;
    if (mayBeCut ? !isValidUtf8Prefix(text) : !isValidUtf8(text)) return std::nullopt;

    Result result;
    Reader reader(text, mayBeCut);
    // The open containers, innermost last. The size is the current depth: in [{"id":1}] the 1 is
    // read at depth 2.
    std::vector<Container> stack;
    // The depth at which the messages' own members live: 1 in a single message, 2 in a batch.
    std::size_t messageDepth = 1;
    // Whether the latest key at message level was "id"; it stays set until that member's value has
    // ended.
    bool memberIsId = false;
    std::size_t memberStart = 0;
    bool elementIsObject = false;
    // Held back until the element closes, so a repeated id replaces the earlier one and an element
    // adds at most one entry. An element cut before its closing brace adds none.
    std::optional<std::string_view> elementId;

    auto cut = [&]() -> std::optional<Result> {
        if (!mayBeCut) return std::nullopt;
        result.isCut = true;
        return result;
    };
    auto fail = [&](Step step) -> std::optional<Result> {
        if (step == Step::end) return cut();
        return std::nullopt;
    };

    // What may come next: a value at the start, after a colon, or in an array; a key in an object;
    // or, after a value, a comma, the closing bracket or the end of the text.
    enum class Expect { value, memberKey, afterValue };
    Expect expect = Expect::value;
    for (;;) {
        reader.skipWhitespace();
        if (reader.atEnd()) {
            if (expect == Expect::afterValue && stack.empty()) return result;
            return cut();
        }
        const char character = reader.peek();
        switch (expect) {
            case Expect::value: {
                if (stack.empty()) {
                    // The stack is empty here only for the outermost value, since afterValue
                    // accepts nothing but white space behind it. The shape is therefore settled by
                    // the first character.
                    result.shape = character == '{' ? Shape::object : character == '[' ? Shape::array : Shape::scalar;
                    messageDepth = result.shape == Shape::array ? 2 : 1;
                }
                if (result.shape == Shape::array && stack.size() == 1) {
                    elementIsObject = character == '{';
                    elementId.reset();
                }
                // Values nested deeper do not move the start. In {"id":{"a":1}} the 1 is read at
                // depth 2, so the slice taken at the closing brace is the whole {"a":1}.
                if (stack.size() == messageDepth && stack.back() == Container::object) memberStart = reader.position();
                Step step = Step::ok;
                if (character == '{' || character == '[') {
                    stack.push_back(character == '{' ? Container::object : Container::array);
                    reader.skip();
                    reader.skipWhitespace();
                    if (reader.atEnd()) return cut();
                    const char closing = character == '{' ? '}' : ']';
                    // An empty container is recognised only directly after its opening bracket.
                    // After a comma the loop expects another value or key, so [1,] and {"a":1,}
                    // are rejected.
                    if (reader.peek() == closing) {
                        reader.skip();
                        stack.pop_back();
                        expect = Expect::afterValue;
                    } else {
                        expect = character == '{' ? Expect::memberKey : Expect::value;
                    }
                    // The value's end is handled when the container closes.
                    if (expect != Expect::afterValue) continue;
                    break;
                }
                if (character == '"') step = reader.string(nullptr);
                else if (character == '-' || isDigit(character)) step = reader.number();
                else if (character == 't') step = reader.literal("true");
                else if (character == 'f') step = reader.literal("false");
                else if (character == 'n') step = reader.literal("null");
                else return std::nullopt;
                // For a text cut at {"id":12 the number yields Step::end and the id stays unset,
                // because the digits might be the start of 123.
                if (step != Step::ok) return fail(step);
                expect = Expect::afterValue;
                break;
            }
            case Expect::memberKey: {
                if (character != '"') return std::nullopt;
                std::string key;
                const bool atMessageLevel = stack.size() == messageDepth;
                // Deeper keys are checked but not collected, so an "id" inside a message's params
                // is not taken for the message's own.
                if (const Step step = reader.string(atMessageLevel ? &key : nullptr); step != Step::ok) return fail(step);
                // Deeper keys must leave the flag alone, or an id that is itself an object would
                // be forgotten before it closes.
                if (atMessageLevel) memberIsId = key == "id";
                reader.skipWhitespace();
                if (reader.atEnd()) return cut();
                if (reader.peek() != ':') return std::nullopt;
                reader.skip();
                expect = Expect::value;
                continue;
            }
            case Expect::afterValue: {
                if (stack.empty()) return std::nullopt;  // something after the whole value
                if (character == ',') {
                    reader.skip();
                    expect = stack.back() == Container::object ? Expect::memberKey : Expect::value;
                    continue;
                }
                const char closing = stack.back() == Container::object ? '}' : ']';
                if (character != closing) return std::nullopt;
                reader.skip();
                stack.pop_back();
                break;  // the container just closed is a value that ended
            }
        }

        // A value has just ended, at depth stack.size().
        if (stack.size() == messageDepth && !stack.empty() && stack.back() == Container::object && memberIsId) {
            // The slice runs from the value's first byte to just behind its last, before any white
            // space is skipped, so 12345678901234567890 keeps all its digits and gains no spaces.
            const auto idText = reader.slice(memberStart);
            if (messageDepth == 1) result.id = idText;
            else elementId = idText;
            memberIsId = false;
        }
        // Back at depth 1 in a batch, a whole element has ended. Elements that are not objects, or
        // have no id, add nothing.
        if (result.shape == Shape::array && stack.size() == 1 && elementIsObject) {
            if (elementId) result.elementIds.push_back(*elementId);
            elementIsObject = false;
            elementId.reset();
        }
        expect = Expect::afterValue;
    }
}

}  // namespace ovra
