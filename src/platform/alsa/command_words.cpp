/*
 * Turns a command string into words in one left-to-right pass, and compares such words with
 * keywords.
 */
#include "command_words.h"

#include <strings.h>

namespace kelvra::platform {
namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

bool split_command(const char* command, std::vector<std::string>* words) {
    words->clear();
    const char* p = command;
    while (*p) {
        if (is_blank(*p)) {
            ++p;
            continue;
        }
        std::string word;
        if (*p == '"') {
            const char* end = p + 1;
            while (*end && *end != '"') ++end;
            if (!*end) return false;
            word.assign(p + 1, end);
            // Scanning resumes right after the closing quote, so "a b"c gives two words, a b and
            // c, and "" gives an empty word.
            p = end + 1;
        } else {
            // A quote inside an unquoted word is an ordinary character: x"y z" splits into x"y and
            // z".
            const char* end = p;
            while (*end && !is_blank(*end)) ++end;
            word.assign(p, end);
            p = end;
        }
        words->push_back(std::move(word));
    }
    return true;
}

bool is_keyword(const std::string& word, const char* keyword) { return strcasecmp(word.c_str(), keyword) == 0; }

}  // namespace kelvra::platform
