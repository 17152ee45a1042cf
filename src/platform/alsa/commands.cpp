// The command-string interface: a small interpreter of the commands that
// file capture sends, each naming a recording device by its alias.
//   open <file> alias <name>            a recorder in the format of that WAV file
//   record <name> [from <ms>] [to <ms>] starts recording in the background
//   stop <name>                         ends the recording
//   save <name> <path>                  writes the take as a WAV file
//   close <name>                        releases the recorder

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fork_handlers.h"
#include "recorder.h"
#include "command_words.h"
#include "../platform.h"
#include "../system.h"

namespace kelvra::platform {
namespace {

// Error results, numbered like the command-interface errors they stand for.
constexpr int error_unrecognized = 261;
constexpr int error_no_device = 263;
constexpr int error_out_of_memory = 264;
constexpr int error_bad_integer = 270;
constexpr int error_file_not_found = 275;
constexpr int error_out_of_range = 282;
constexpr int error_unknown_alias = 289;
constexpr int error_alias_in_use = 345;
constexpr int error_cannot_write = 356;

// Until the end of the longest take a header can describe.
constexpr uint64_t no_end = UINT64_MAX;

using Words = std::vector<std::string>;

std::string alias_key(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool parse_ms(const std::string& word, uint64_t* ms) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    if (*end || errno) return false;
    *ms = value;
    return true;
}

class Interpreter {
public:
    int run(const Words& w) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (w.empty()) return error_unrecognized;
        const std::string& verb = w[0];
        if (is_keyword(verb, "open")) return open(w);
        if (w.size() < 2) return error_unrecognized;
        if (is_keyword(verb, "record")) return record(w);
        if (is_keyword(verb, "stop") && w.size() == 2) return with_alias(w[1], [](alsa::Recorder& r) {
                   r.stop();
                   return 0;
               });
        if (is_keyword(verb, "save") && w.size() == 3) return with_alias(w[1], [&](alsa::Recorder& r) {
                   r.stop();
                   return r.save(w[2].c_str()) ? 0 : error_cannot_write;
               });
        if (is_keyword(verb, "close") && w.size() == 2) return aliases_.erase(alias_key(w[1])) ? 0 : error_unknown_alias;
        return error_unrecognized;
    }

private:
    int open(const Words& w) {
        if (w.size() != 4 || !is_keyword(w[2], "alias")) return error_unrecognized;
        const std::string key = alias_key(w[3]);
        if (aliases_.count(key)) return error_alias_in_use;
        std::FILE* probe = open_regular_file(w[1].c_str());
        if (!probe) return error_file_not_found;
        std::fclose(probe);
        auto recorder = alsa::Recorder::open(w[1].c_str());
        if (!recorder) return error_no_device;
        aliases_[key] = std::move(recorder);
        return 0;
    }

    int record(const Words& w) {
        uint64_t from = 0, to = no_end;
        for (std::size_t i = 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) return error_unrecognized;
            uint64_t* target = is_keyword(w[i], "from") ? &from : is_keyword(w[i], "to") ? &to : nullptr;
            if (!target) return error_unrecognized;
            if (!parse_ms(w[i + 1], target)) return error_bad_integer;
        }
        if (to < from) return error_out_of_range;
        return with_alias(w[1], [&](alsa::Recorder& r) {
            switch (r.record(from, to - from)) {
                case alsa::Recorder::Start::recording: return 0;
                case alsa::Recorder::Start::past_the_end: return error_out_of_range;
                case alsa::Recorder::Start::device_failed: break;
            }
            return error_no_device;
        });
    }

    template <typename Action>
    int with_alias(const std::string& name, Action action) {
        const auto found = aliases_.find(alias_key(name));
        return found == aliases_.end() ? error_unknown_alias : action(*found->second);
    }

    friend void lock_for_fork();
    friend void unlock_in_parent();
    friend void forget_in_child();

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<alsa::Recorder>> aliases_;
};

Interpreter& interpreter();

// fork() copies the recorders but not their capture threads. The lock is held
// across the fork so that the child never inherits it taken, and the child
// forgets the parent's recorders without touching them: their threads are not
// there to stop, and their devices are the parent's. What it forgets is kept
// reachable, never destroyed.
std::vector<std::unique_ptr<alsa::Recorder>>* inherited_recorders = nullptr;

void lock_for_fork() { interpreter().mutex_.lock(); }
void unlock_in_parent() { interpreter().mutex_.unlock(); }
void forget_in_child() {
    Interpreter& i = interpreter();
    bool kept = true;
    try {
        if (!i.aliases_.empty() && !inherited_recorders)
            inherited_recorders = new std::vector<std::unique_ptr<alsa::Recorder>>;
        for (auto& alias : i.aliases_) inherited_recorders->push_back(std::move(alias.second));
    } catch (...) {
        kept = false;
    }
    if (!kept) {
        // No memory to keep them in: they are left behind, never destroyed.
        for (auto& alias : i.aliases_) (void)alias.second.release();
    }
    i.aliases_.clear();
    i.mutex_.unlock();
}

// Made at load and never destroyed, like the capture service its recorders use.
Interpreter* const the_interpreter = new Interpreter;
Interpreter& interpreter() { return *the_interpreter; }

}  // namespace

namespace alsa {
ForkHandlers command_fork_handlers() { return {lock_for_fork, unlock_in_parent, forget_in_child}; }
}  // namespace alsa

int send_command(const char* command, char* reply, unsigned reply_size) {
    if (reply && reply_size > 0) reply[0] = '\0';
    try {
        Words words;
        if (!command || !split_command(command, &words)) return error_unrecognized;
        return interpreter().run(words);
    } catch (...) {
        return error_out_of_memory;
    }
}

}  // namespace kelvra::platform
