// A small JSON reader for the state dumps of sandrel-headless: objects, arrays, numbers, strings
// without escapes beyond \" and \\, true, false and null. A line that is not JSON (a "nan" in a
// number, a cut line) reads as a null value with ok() false, so a test sees it as a failure.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Parses one text into a tree of values that tests can query without checking each step. parse
// runs a Reader, whose value() calls itself for nested arrays and objects while all levels share
// one cursor and one good flag; once the flag drops, the whole tree is discarded for a null value.
// The accessors answer a wrong kind, index or name with a default or the shared null value, so
// lookups can be chained.
class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    static Json parse(const std::string& text) {
        Reader reader{text, 0, true};
        Json value = reader.value();
        reader.skipBlanks();
        // Text left after the value is an error as well: "1 2" stops with the cursor at 2 of 3 and
        // gives null.
        if (!reader.good || reader.at != text.size()) {
            return Json();
        }
        // Only the outermost value is marked, so ok() is false on elements and members even when
        // they were read correctly.
        value.parsed = true;
        return value;
    }

    // True for a value that came whole out of parse.
    bool ok() const { return parsed; }
    Kind kind() const { return type; }
    bool isNumber() const { return type == Kind::Number; }

    double number() const { return type == Kind::Number ? numberValue : 0.0; }
    // Truncates towards zero, and an absent member reads as 0; use has() or kind() where that
    // difference matters.
    int integer() const { return static_cast<int>(number()); }
    bool boolean() const { return type == Kind::Bool && boolValue; }
    const std::string& string() const { return stringValue; }

    // Counts array elements only: an object gives 0 however many members it has.
    std::size_t size() const { return items.size(); }
    // Array element; a null value past the end.
    const Json& operator[](int index) const {
        // Index -1 also gives the null value, so asking for the last element of an empty array
        // works.
        return index >= 0 && static_cast<std::size_t>(index) < items.size()
                   ? items[static_cast<std::size_t>(index)]
                   : none();
    }
    // Object member; a null value when absent.
    const Json& operator[](const char* name) const {
        const auto found = members.find(name);
        return found == members.end() ? none() : found->second;
    }
    // Tells a member that is present but null from an absent one, which operator[] does not.
    bool has(const char* name) const { return members.count(name) != 0; }
    const std::vector<Json>& elements() const { return items; }

    // An array of numbers as doubles.
    std::vector<double> numbers() const {
        // Elements of another kind become 0.0 rather than being skipped, so positions match the
        // array's.
        std::vector<double> values;
        for (const Json& item : items) {
            values.push_back(item.number());
        }
        return values;
    }
    std::vector<int> integers() const {
        std::vector<int> values;
        for (const Json& item : items) {
            values.push_back(item.integer());
        }
        return values;
    }
    std::vector<std::string> strings() const {
        std::vector<std::string> values;
        for (const Json& item : items) {
            values.push_back(item.string());
        }
        return values;
    }

private:
    static const Json& none() {
        // Static, so the references handed out stay valid; indexing this value leads back to
        // itself.
        static const Json empty;
        return empty;
    }

    struct Reader {
        const std::string& text;
        std::size_t at;
        bool good;

        void skipBlanks() {
            while (at < text.size() &&
                   (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
                ++at;
            }
        }
        // Skips blanks even when c does not follow, but consumes c only on a match, so callers can
        // try one character after another.
        bool take(char c) {
            skipBlanks();
            if (at < text.size() && text[at] == c) {
                ++at;
                return true;
            }
            return false;
        }
        // Does not look at what follows the word: "truex" is taken as true, and the leftover x
        // then fails in parse.
        bool word(const char* w) {
            const std::string s(w);
            if (text.compare(at, s.size(), s) == 0) {
                at += s.size();
                return true;
            }
            return false;
        }
        std::string quoted() {
            std::string out;
            if (!take('"')) {
                good = false;
                return out;
            }
            while (at < text.size() && text[at] != '"') {
                // The backslash is dropped and the next character kept as it is, so an escaped
                // quote does not end the string.
                if (text[at] == '\\' && at + 1 < text.size()) {
                    ++at;
                }
                out += text[at++];
            }
            good = good && take('"');
            return out;
        }
        Json value() {
            Json result;
            skipBlanks();
            if (!good || at >= text.size()) {
                good = false;
                return result;
            }
            const char c = text[at];
            if (c == '{') {
                ++at;
                result.type = Kind::Object;
                // The empty object is handled first because the loop demands a name; for the same
                // reason a comma before the closing brace is an error.
                if (take('}')) {
                    return result;
                }
                do {
                    const std::string name = quoted();
                    if (!take(':')) {
                        good = false;
                        return result;
                    }
                    // A repeated name keeps its last value.
                    result.members[name] = value();
                } while (good && take(','));
                good = good && take('}');
            } else if (c == '[') {
                ++at;
                result.type = Kind::Array;
                if (take(']')) {
                    return result;
                }
                do {
                    result.items.push_back(value());
                } while (good && take(','));
                good = good && take(']');
            } else if (c == '"') {
                result.type = Kind::String;
                result.stringValue = quoted();
            } else if (word("true")) {
                result.type = Kind::Bool;
                result.boolValue = true;
            } else if (word("false")) {
                result.type = Kind::Bool;
            } else if (word("null")) {
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                const char* start = text.c_str() + at;
                char* end = nullptr;
                result.numberValue = std::strtod(start, &end);
                // strtod also reads "nan" and "inf", which JSON has not: only digits count.
                for (const char* p = start; p < end; ++p) {
                    // "-inf" reaches strtod by its minus sign and fails here on the i; "0x10"
                    // fails on the x.
                    if (!(*p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E' ||
                          (*p >= '0' && *p <= '9'))) {
                        good = false;
                    }
                }
                // For a lone minus strtod converts nothing and the cursor stays put, so the
                // enclosing bracket or parse's end check finds the minus and fails.
                at += static_cast<std::size_t>(end - start);
                result.type = Kind::Number;
            } else {
                good = false;
            }
            return result;
        }
    };

    // type says which of the fields below counts; the others keep their defaults, which string()
    // and size() rely on for other kinds.
    Kind type = Kind::Null;
    bool parsed = false;
    bool boolValue = false;
    double numberValue = 0.0;
    std::string stringValue;
    std::vector<Json> items;
    std::map<std::string, Json> members;
};
