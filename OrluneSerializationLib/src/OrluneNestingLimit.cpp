#include "OrluneNestingLimit.h"

#include <algorithm>
#include <string>

namespace orlune {

std::size_t JsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                deepest = std::max(deepest, ++depth);
                break;
            case ']':
            case '}':
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return deepest;
}

namespace {

// Index just past the first occurrence of terminator at or after from, or
// the end of the text.
std::size_t SkipPast(std::string_view text, std::size_t from, const char* terminator) {
    const std::size_t found = text.find(terminator, from);
    return found == std::string_view::npos ? text.size() : found + std::char_traits<char>::length(terminator);
}

// Index just past the '>' that ends the tag starting at from, stepping over
// quoted attribute values; selfClosing tells whether "/>" ended it.
std::size_t SkipTag(std::string_view text, std::size_t from, bool& selfClosing) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = false;
    return text.size();
}

bool StartsWithAt(std::string_view text, std::size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::size_t XmlNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (StartsWithAt(text, i, "<!--")) {
            i = SkipPast(text, i + 4, "-->");
        } else if (StartsWithAt(text, i, "<![CDATA[")) {
            i = SkipPast(text, i + 9, "]]>");
        } else if (StartsWithAt(text, i, "<?")) {
            i = SkipPast(text, i + 2, "?>");
        } else if (StartsWithAt(text, i, "<!")) {
            bool ignored = false;
            i = SkipTag(text, i + 2, ignored);
        } else if (StartsWithAt(text, i, "</")) {
            if (depth > 0) {
                --depth;
            }
            i = SkipPast(text, i + 2, ">");
        } else {
            bool selfClosing = false;
            i = SkipTag(text, i + 1, selfClosing);
            if (!selfClosing) {
                deepest = std::max(deepest, ++depth);
            }
        }
    }
    return deepest;
}

}  // namespace orlune
