#include "wavfile/independent_wav_reader.h"

// For builds without libsndfile (the Windows tests): openwav alone reads back.
namespace kelvra::test {

bool independent_reader_available() { return false; }

IndependentRead read_independently(const std::string&) { return {}; }

}  // namespace kelvra::test
