#pragma once
// Splitting a command string into its words.
#include <string>
#include <vector>

namespace kelvra::platform {

// Words are separated by blanks; a word in double quotes keeps its blanks and
// loses the quotes. False for an unterminated quote.
bool split_command(const char* command, std::vector<std::string>* words);

// Whether `word` is `keyword`, ignoring case as command keywords do.
bool is_keyword(const std::string& word, const char* keyword);

}  // namespace kelvra::platform
